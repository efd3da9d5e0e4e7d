/*
 * Maps an appearance to the style of a raised surface, in which either the outline or the shadow
 * is transparent.
 */
#include "TALVORN/kit/V2Shadow.h"

#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"

namespace talvorn {

V2Shadow::V2Shadow(QWidget* surface, qreal radius)
    : SurfaceLift(surface, radius) {}

SurfaceLift::Style V2Shadow::styleFor(const platform::AppearanceState& appearance) {
    const bool dark = appearance.colorScheme == platform::ColorScheme::dark;
    Style style;
    style.blur = blur;
    style.offset = QPointF(0, offsetY);
    // Increased contrast is tested along with dark and also picks the opacity, so a dark
    // appearance with increased contrast gets the full-strength outline.
    if (appearance.increasedContrast || dark) {
        style.outline =
            V3Palette::separator().withOpacity(appearance.increasedContrast ? 1.0 : 0.35).resolve(appearance);
        style.outlineWidth = outlineWidth;
        style.shadow = Qt::transparent;
    } else {
        style.outline = Qt::transparent;
        style.shadow = QColor(0, 0, 0);
        style.shadow.setAlphaF(0.07f);
    }
    return style;
}

} // namespace talvorn
