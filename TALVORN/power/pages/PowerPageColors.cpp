/*
 * Builds each colour on first use as a function-local static, so every caller shares one object
 * and may hold the returned reference until the program exits.
 */
#include "TALVORN/power/pages/PowerPageColors.h"

namespace talvorn {

const AdaptiveColor& PowerPageColors::accent() {
    static const AdaptiveColor color{QColor(0xD4, 0x6F, 0x00), QColor(0xFF, 0x9F, 0x0A), QColor(0xB4, 0x5E, 0x00),
                                     QColor(0xFF, 0x9F, 0x0A)};
    return color;
}

const AdaptiveColor& PowerPageColors::strong() {
    static const AdaptiveColor color{QColor(0xD4, 0x6F, 0x00), QColor(0xD4, 0x6F, 0x00), QColor(0xB4, 0x5E, 0x00),
                                     QColor(0xB4, 0x5E, 0x00)};
    return color;
}

} // namespace talvorn
