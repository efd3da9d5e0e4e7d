#pragma once

#include "TALVORN/kit/AdaptiveColor.h"

namespace talvorn {

// The platform's own colours that the kit's tokens and views draw with. Fixed values per appearance,
// so every machine and every test draws the same pixels.
class KitSystemColors final {
public:
    KitSystemColors() = delete;

    // Qt 6.4 has no accent colour of the desktop; the accent is the system blue.
    static const AdaptiveColor& accent();
    static const AdaptiveColor& windowBackground();
    static const AdaptiveColor& separator();
    static const AdaptiveColor& blue();
    static const AdaptiveColor& green();
    static const AdaptiveColor& orange();
    static const AdaptiveColor& red();
    // Text and symbol colours: primary, secondary and tertiary foreground.
    static const AdaptiveColor& label();
    static const AdaptiveColor& secondaryLabel();
    static const AdaptiveColor& tertiaryLabel();
};

} // namespace talvorn
