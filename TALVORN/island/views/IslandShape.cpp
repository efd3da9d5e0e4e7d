#include "TALVORN/island/views/IslandShape.h"

#include <algorithm>

namespace talvorn {

QPainterPath IslandShape::path(const QRectF& rect) const {
    QPainterPath path;
    const double w = rect.width();
    const double h = rect.height();
    if (w <= 1 || h <= 1)
        return path;
    const double x = rect.x();
    const double y = rect.y();
    const double s = std::min({h / 2, shoulder, w / 4});
    const double r = std::max(0.0, std::min({(w - 2 * s) / 2, h - s, bottomRadius}));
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
