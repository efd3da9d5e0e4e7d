/*
 * Makes the page's two colours, each built once on the first call as a function-local static, so
 * callers share one object and may keep the reference.
 */
#include "TALVORN/clipboard/page/ClipboardPageColors.h"

namespace talvorn {

const AdaptiveColor& ClipboardPageColors::symbol() {
    static const AdaptiveColor color{QColor(0x73, 0x57, 0xE8), QColor(0x9D, 0x88, 0xFF), QColor(0x5E, 0x43, 0xD6),
                                     QColor(0x9D, 0x88, 0xFF)};
    return color;
}

const AdaptiveColor& ClipboardPageColors::accent() {
    static const AdaptiveColor color{QColor(0x73, 0x57, 0xE8), QColor(0x73, 0x57, 0xE8), QColor(0x5E, 0x43, 0xD6),
                                     QColor(0x5E, 0x43, 0xD6)};
    return color;
}

} // namespace talvorn
