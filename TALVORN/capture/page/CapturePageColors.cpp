/*
 * Builds each colour of the page on its first call from four opaque RGB values and returns that
 * same static object on later calls.
 */
#include "TALVORN/capture/page/CapturePageColors.h"

namespace talvorn {

namespace {

QColor rgb(quint32 value) { return QColor::fromRgb(value); }

} // namespace

const AdaptiveColor& captureAccent() {
    static const AdaptiveColor color{rgb(0x7357E8), rgb(0x7357E8), rgb(0x5E43D6), rgb(0x5E43D6)};
    return color;
}

const AdaptiveColor& captureGuideTint() {
    static const AdaptiveColor color{rgb(0x7357E8), rgb(0x9D88FF), rgb(0x5E43D6), rgb(0x9D88FF)};
    return color;
}

} // namespace talvorn
