#pragma once

#include "TALVORN/kit/AdaptiveColor.h"

namespace talvorn::DevicePageColors {

// The device pages' colours (light, dark, and their increased-contrast forms).
inline const AdaptiveColor accentMark{QColor(0x0E8C80), QColor(0x2CC7B6), QColor(0x0A7369), QColor(0x2CC7B6)};
inline const AdaptiveColor accentFill{QColor(0x0E8C80), QColor(0x0E8C80), QColor(0x0A7369), QColor(0x0A7369)};
inline const AdaptiveColor neutralFill{QColor(0xF0F0F5), QColor(0x3A3A40), QColor(0xE4E4EA),
                                       QColor(0x46464D)};

// `color` at `alpha` opacity (0 … 1).
inline QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace talvorn::DevicePageColors
