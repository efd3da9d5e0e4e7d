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
    // The accent as a text colour (links): the accent blue deepened on light appearances and lightened
    // on dark ones, so a link reads at 4.5:1 on the kit's surfaces, as body text must. The accent itself
    // reaches only 4:1 on white.
    static const AdaptiveColor& link();
    // The accent as a fill behind white text (a prominent button, a selected chip): the accent blue
    // deepened so that the white text reads at 4.5:1 on it.
    static const AdaptiveColor& accentFill();
    // `fill` darkened just enough for white text on it to read at 4.5:1 (a category's tint behind a
    // selected choice's white title); a fill dark enough already comes back as it is.
    static QColor behindWhiteText(const QColor& fill);
    // WCAG's contrast ratio of two opaque colours, from 1 to 21 (4.5 is what body text needs).
    static double contrastRatio(const QColor& a, const QColor& b);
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
