/*
 * Holds the ready-made looks as a short table of the values in which they differ. styled lays a
 * row over a default look, so fields missing from the table follow that default.
 */
#include "TALVORN/capture/editor/CaptureBuiltInStyles.h"

namespace talvorn {
namespace {

// Filled by position, so the order of the fields has to match the rows below: {5, 16, 24, ...}
// means background 5, padding 16 and corners 24. Swapping two fields of the same type would still
// compile.
struct Differences {
    qint64 background, padding, cornerRadius;
    CaptureBackgroundFill fill;
    quint32 color, secondColor;
    qint64 borderWidth;
    quint32 borderColor;
    qint64 shadowOpacity, shadowY;
    CaptureBrowserFrame browser;
};

ScreenshotFrame styled(const Differences& d) {
    ScreenshotFrame f; // every other field at the new look's value
    f.background = d.background;
    f.padding = d.padding;
    f.cornerRadius = d.cornerRadius;
    f.shadow = true;
    f.fill = d.fill;
    f.color = d.color;
    f.secondColor = d.secondColor;
    f.borderWidth = d.borderWidth;
    f.borderColor = d.borderColor;
    f.shadowOpacity = d.shadowOpacity;
    f.shadowBlur = 40;
    f.shadowY = d.shadowY;
    f.browser = d.browser;
    return f;
}

} // namespace

const QList<CaptureBuiltInStyle>& captureBuiltInStyles() {
    // Built once, on the first call; the returned reference stays valid while the program runs.
    static const QList<CaptureBuiltInStyle> styles{
        {QStringLiteral("Soft"), styled({5, 16, 24, CaptureBackgroundFill::gradient, 0xE8E3F7, 0xA7B5CF, 0, 0xFFFFFF,
                                         24, 6, CaptureBrowserFrame::none})},
        {QStringLiteral("Midnight"), styled({7, 18, 20, CaptureBackgroundFill::palette, 0xF4F2FC, 0xB5A6E8, 1, 0x555768,
                                             40, 12, CaptureBrowserFrame::dark})},
        {QStringLiteral("Paper"), styled({9, 12, 8, CaptureBackgroundFill::palette, 0xF4F2FC, 0xB5A6E8, 1, 0xE5E5E8, 16,
                                          4, CaptureBrowserFrame::none})},
    };
    return styles;
}

} // namespace talvorn
