#pragma once

#include "TALVORN/kit/AdaptiveColor.h"

#include <QColor>

namespace talvorn {

// The Radial page's tint: its steps, ready-made cards and the slice editor's icon.
inline const AdaptiveColor& radialTint() {
    static const AdaptiveColor tint{QColor(0x7357E8), QColor(0x9D88FF), QColor(0x5E43D6), QColor(0x9D88FF)};
    return tint;
}

// The fill of the chip of the ring being edited.
inline const AdaptiveColor& radialChipFill() {
    static const AdaptiveColor fill{QColor(0x7357E8), QColor(0x7357E8), QColor(0x5E43D6), QColor(0x5E43D6)};
    return fill;
}

} // namespace talvorn
