#include "TALVORN/kit/AdaptiveColor.h"

#include "platform/appearance/Appearance.h"

#include <cmath>

namespace talvorn {

AdaptiveColor AdaptiveColor::fixed(const QColor& color) {
    return {color, color, color, color};
}

QColor AdaptiveColor::resolve(const platform::AppearanceState& appearance) const {
    const bool dark = appearance.colorScheme == platform::ColorScheme::dark;
    if (appearance.increasedContrast)
        return dark ? darkHighContrast : lightHighContrast;
    return dark ? this->dark : light;
}

AdaptiveColor AdaptiveColor::withOpacity(qreal opacity) const {
    const qreal factor = std::isfinite(opacity) ? std::clamp(opacity, 0.0, 1.0) : 1.0;
    const auto scaled = [factor](QColor color) {
        color.setAlphaF(static_cast<float>(color.alphaF() * factor));
        return color;
    };
    return {scaled(light), scaled(dark), scaled(lightHighContrast), scaled(darkHighContrast)};
}

} // namespace talvorn
