#pragma once

#include <QColor>

namespace talvorn::platform {
struct AppearanceState;
}

namespace talvorn {

// A colour with one value for each appearance: light, dark, and their increased-contrast forms.
// Views resolve it when they paint, with the appearance of the window they stand in
// (KitEnvironment::appearance), so a change of appearance needs only a repaint.
struct AdaptiveColor {
    QColor light;
    QColor dark;
    QColor lightHighContrast;
    QColor darkHighContrast;

    // The same value in every appearance.
    static AdaptiveColor fixed(const QColor& color);

    QColor resolve(const platform::AppearanceState& appearance) const;
    // Every value with its alpha multiplied by `opacity` (clamped to 0…1), as a view's opacity would.
    AdaptiveColor withOpacity(qreal opacity) const;

    friend bool operator==(const AdaptiveColor&, const AdaptiveColor&) = default;
};

} // namespace talvorn
