/*
 * Traces the island's outline as one closed path. The shoulder is limited first and the bottom
 * radius then takes what is left, so the curves of a small rectangle meet without crossing; path()
 * draws with the same limited sizes that the two getters report.
 */
#include "TALVORN/island/views/IslandShape.h"

#include <algorithm>

namespace talvorn {

double IslandShape::shoulderIn(const QRectF& rect) const {
    return std::min({rect.height() / 2, shoulder, rect.width() / 4});
}

double IslandShape::radiusIn(const QRectF& rect) const {
    const double s = shoulderIn(rect);
    // With the default sizes, a 40 by 10 rectangle gets a shoulder of 5 (half its height) and a
    // radius of 5 (the height left below it), not 9.
    return std::max(0.0, std::min({(rect.width() - 2 * s) / 2, rect.height() - s, bottomRadius}));
}

IslandShape IslandShape::between(const IslandShape& from, const IslandShape& to, double t) {
    // t is not limited to 0…1, so a spring that overshoots carries on past `to`: 9 to 20 at 1.1
    // gives 21.1.
    return {from.bottomRadius + (to.bottomRadius - from.bottomRadius) * t, from.shoulder + (to.shoulder - from.shoulder) * t};
}

QPainterPath IslandShape::path(const QRectF& rect) const {
    QPainterPath path;
    const double w = rect.width();
    const double h = rect.height();
    if (w <= 1 || h <= 1)
        return path;
    const double x = rect.x();
    const double y = rect.y();
    const double s = shoulderIn(rect);
    const double r = radiusIn(rect);
    path.moveTo(x, y);
    path.quadTo(x + s, y, x + s, y + s);
    path.lineTo(x + s, y + h - r);
    path.quadTo(x + s, y + h, x + s + r, y + h);
    path.lineTo(x + w - s - r, y + h);
    path.quadTo(x + w - s, y + h, x + w - s, y + h - r);
    path.lineTo(x + w - s, y + s);
    path.quadTo(x + w - s, y, x + w, y);
    path.closeSubpath();
    return path;
}

} // namespace talvorn
