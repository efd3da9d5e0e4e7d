#include "TALVORN/power/sleep/SleepDiaryColors.h"

namespace talvorn {

const AdaptiveColor& SleepDiaryColors::accent() {
    static const AdaptiveColor color{QColor(0xD4, 0x6F, 0x00), QColor(0xFF, 0x9F, 0x0A),
                                     QColor(0xB4, 0x5E, 0x00), QColor(0xFF, 0x9F, 0x0A)};
    return color;
}

const AdaptiveColor& SleepDiaryColors::primary() {
    static const AdaptiveColor color{QColor(0xD4, 0x6F, 0x00), QColor(0xD4, 0x6F, 0x00),
                                     QColor(0xB4, 0x5E, 0x00), QColor(0xB4, 0x5E, 0x00)};
    return color;
}

const AdaptiveColor& SleepDiaryColors::sleep() {
    static const AdaptiveColor color{QColor(0xE2, 0x3E, 0x78), QColor(0xFF, 0x6B, 0x9A),
                                     QColor(0xC4, 0x2A, 0x62), QColor(0xFF, 0x6B, 0x9A)};
    return color;
}

} // namespace talvorn
