// A look as a project or a saved style stores it, drawn around a 64 × 64 picture: whatever the bytes,
// decoding never crashes, a decoded look reads back equal, and a valid one renders or fails with a
// sentence, within the bitmap limits.
#include "TALVORN/capture/editor/LookRenderer.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzGuiApplication.h"

#include <cstddef>
#include <cstdint>

using talvorn::ScreenshotFrame;
using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    talvorn::fuzz::startGuiApplication("fuzz_capture_look"); // fonts for the bar and watermark texts
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto frame = ScreenshotFrame::fromJson(bytes);
    if (!frame)
        return 0;
    const auto again = ScreenshotFrame::fromJson(frame->toJson());
    require(again.has_value() && *again == *frame, "a look reads back as it was written", bytes);
    QImage picture(64, 64, QImage::Format_RGBA8888_Premultiplied);
    picture.fill(Qt::darkCyan);
    const auto drawn = talvorn::renderLook(picture, *frame);
    if (!frame->isValid()) {
        require(!drawn, "an invalid look draws nothing", bytes);
        return 0;
    }
    if (drawn)
        require(drawn->width() >= 1 && drawn->height() >= 1 && drawn->width() <= 24000 && drawn->height() <= 24000,
                "a drawn look stays within the bitmap limits", bytes);
    else
        require(!drawn.error().message.isEmpty(), "a failed look says why", bytes);
    return 0;
}
