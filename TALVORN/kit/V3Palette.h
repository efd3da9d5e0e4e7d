#pragma once

#include "TALVORN/kit/AdaptiveColor.h"

#include <QFont>
#include <optional>

namespace talvorn {

// The design tokens that the kit and the pages share: fonts and colours, each made once on first use
// (thread-safe) and shared for the life of the process. Colours are resolved per appearance when
// drawn (AdaptiveColor::resolve with KitEnvironment::appearance).
class V3Palette final {
public:
    V3Palette() = delete;

    // Fonts. "Rounded" is KitFont's rounded design; figures rely on the family's equal-width digits.
    static const QFont& pageTitle();   // 22 bold rounded
    static const QFont& heroFigure();  // 30 bold rounded
    static const QFont& figure();      // 26 bold rounded
    static const QFont& smallFigure(); // 20 bold rounded
    static const QFont& heading();     // 14 bold rounded
    static const QFont& emphasis();    // 13 semibold
    static const QFont& unit();        // 13 medium
    static const QFont& body();        // 13 regular
    static const QFont& detail();      // 12 regular
    static const QFont& caption();     // 11 regular

    // Colours.
    static const AdaptiveColor& accent();
    static const AdaptiveColor& white();
    static const AdaptiveColor& window();
    static const AdaptiveColor& surface();
    static const AdaptiveColor& track();
    static const AdaptiveColor& hover();
    static const AdaptiveColor& separator();
    // White, opaque in light appearances and at opacity 0.12 in dark ones (increased contrast or not).
    static const AdaptiveColor& selection();
    static const AdaptiveColor& green();
    static const AdaptiveColor& orange();
    static const AdaptiveColor& red();
    static const AdaptiveColor& blue();

    // An opaque colour from 24-bit 0xRRGGBB values. A missing increased-contrast value falls back to
    // the plain value of the same scheme.
    static AdaptiveColor adaptive(quint32 light, quint32 dark, std::optional<quint32> lightHighContrast = {},
                                  std::optional<quint32> darkHighContrast = {});
};

} // namespace talvorn
