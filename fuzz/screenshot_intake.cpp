// Encoded picture data as a user's file brings it: whatever the bytes, the intake never crashes, and
// a picture it accepts is a PNG that the strict decoder reads back at its recorded size.
#include "TALVORN/capture/screenshots/ScreenshotEngine.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzGuiApplication.h"

#include <cstddef>
#include <cstdint>

using talvorn::ScreenshotEngine;
using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    talvorn::fuzz::startGuiApplication("fuzz_screenshot_intake");
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto image = ScreenshotEngine::importImageDataNow(bytes, QStringLiteral("fuzz.png"), std::nullopt);
    if (!image) {
        require(!image.error().message.isEmpty(), "a refused picture says why", bytes);
        return 0;
    }
    require(image->originalBytes == bytes.size(), "the source's size travels with the picture", bytes);
    require(talvorn::decodeScreenshotPNG(*image).has_value(), "an accepted picture decodes strictly", bytes);
    return 0;
}
