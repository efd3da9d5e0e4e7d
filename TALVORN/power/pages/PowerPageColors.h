#pragma once

#include "TALVORN/kit/AdaptiveColor.h"

namespace talvorn {

// The two colours the Keep Awake, Battery and System pages share.
class PowerPageColors final {
public:
    // Rings, figures and charts.
    static const AdaptiveColor& accent();
    // Primary "Turn On" buttons and selected tiles.
    static const AdaptiveColor& strong();
};

} // namespace talvorn
