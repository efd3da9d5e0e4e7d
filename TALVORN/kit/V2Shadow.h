#pragma once

#include "TALVORN/kit/SurfaceLift.h"

namespace talvorn {

// The elevation of the kit's raised surfaces. Light appearance with standard contrast: a faint drop
// shadow (black at 7 %, blur 10, 4 points down) and no outline. Dark appearance, or increased contrast:
// a 0.5-point outline in the separator colour (at 35 % in dark with standard contrast, else 100 %) and
// no shadow. The caller passes the corner radius of the outline, normally its surface's own.
class V2Shadow final : public SurfaceLift {
public:
    static constexpr qreal blur = 10;
    static constexpr qreal offsetY = 4;
    static constexpr qreal outlineWidth = 0.5;

    // Lifts `surface`; the shadow belongs to the surface.
    V2Shadow(QWidget* surface, qreal radius);

    static Style styleFor(const platform::AppearanceState& appearance);
    Style style(const platform::AppearanceState& appearance) const override { return styleFor(appearance); }
};

} // namespace talvorn
