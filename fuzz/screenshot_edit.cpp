// An edit as a capture project stores it, applied to a 48 × 32 picture: whatever the bytes, decoding
// never crashes, a decoded edit with finite inks reads back equal, and applying it either makes a new
// picture within the limits or fails with a sentence.
#include "TALVORN/capture/screenshots/ScreenshotEngine.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzGuiApplication.h"

#include <cstddef>
#include <cstdint>

using talvorn::ScreenshotEdit;
using talvorn::ScreenshotEngine;
using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    talvorn::fuzz::startGuiApplication("fuzz_screenshot_edit"); // fonts for the text kinds
    static const talvorn::ScreenshotImage picture = [] {
        QImage image(48, 32, QImage::Format_RGBA8888);
        image.fill(Qt::darkCyan);
        return *ScreenshotEngine::captureImageNow(image, QStringLiteral("Fuzz"));
    }();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto edit = ScreenshotEdit::fromJson(bytes);
    if (!edit)
        return 0;
    if (const auto written = edit->toJson()) {
        const auto again = ScreenshotEdit::fromJson(*written);
        require(again.has_value() && *again == *edit, "an edit reads back as it was written", bytes);
    }
    // Pictures past a few megapixels only cost time here; the limits themselves have their tests.
    if (edit->kind == ScreenshotEdit::Kind::frame && (edit->frame.padding > 20 || edit->frame.aspect != 0))
        return 0;
    const auto drawn = ScreenshotEngine::renderImageNow(picture, *edit);
    if (drawn)
        require(ScreenshotEngine::withinLimits(drawn->width, drawn->height) && !drawn->png.isEmpty(),
                "an applied edit makes a picture within the limits", bytes);
    else
        require(!drawn.error().message.isEmpty(), "a refused edit says why", bytes);
    return 0;
}
