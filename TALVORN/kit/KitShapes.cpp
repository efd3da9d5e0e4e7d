#include "TALVORN/kit/KitShapes.h"

#include <algorithm>
#include <cmath>

namespace talvorn {

namespace {

// How far the continuous corner reaches along each edge, in radii.
constexpr qreal reach = 1.52866483;

bool finiteRect(const QRectF& rect) {
    return std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width()) &&
           std::isfinite(rect.height()) && rect.width() > 0 && rect.height() > 0;
}

} // namespace

QPainterPath KitShapes::continuousRoundedRect(const QRectF& rect, qreal radius) {
    QPainterPath path;
    if (!finiteRect(rect))
        return path;
    const qreal r = std::isfinite(radius) && radius > 0 ? radius : 0;
    const qreal half = std::min(rect.width(), rect.height()) / 2;
    if (r <= 0) {
        path.addRect(rect);
        return path;
    }
    if (r * reach > half) {
        const qreal plain = std::min(r, half);
        path.addRoundedRect(rect, plain, plain);
        return path;
    }

    const qreal left = rect.left();
    const qreal top = rect.top();
    const qreal right = rect.right();
    const qreal bottom = rect.bottom();
    // Control points of one corner, measured from the corner along both edges, in radii.
    const auto corner = [&](QPointF origin, QPointF alongFirst, QPointF alongSecond) {
        const auto at = [&](qreal first, qreal second) {
            return origin + alongFirst * first * r + alongSecond * second * r;
        };
        path.lineTo(at(reach, 0));
        path.cubicTo(at(1.08849323, 0), at(0.86840689, 0), at(0.66993427, 0.06549600));
        path.cubicTo(at(0.37282392, 0.16299590), at(0.16299590, 0.37282392), at(0.06549600, 0.66993427));
        path.cubicTo(at(0, 0.86840689), at(0, 1.08849323), at(0, reach));
    };
    path.moveTo(left + reach * r, top);
    corner({right, top}, {-1, 0}, {0, 1});
    corner({right, bottom}, {0, -1}, {-1, 0});
    corner({left, bottom}, {1, 0}, {0, -1});
    corner({left, top}, {0, 1}, {1, 0});
    path.closeSubpath();
    return path;
}

QPainterPath KitShapes::strokeWithin(const QRectF& rect, qreal radius, qreal lineWidth) {
    const qreal inset = std::isfinite(lineWidth) && lineWidth > 0 ? lineWidth / 2 : 0;
    const qreal r = std::isfinite(radius) && radius > 0 ? radius : 0;
    return continuousRoundedRect(rect.adjusted(inset, inset, -inset, -inset), std::max<qreal>(0, r - inset));
}

int KitShapes::cornerExtent(qreal radius) {
    const qreal r = std::isfinite(radius) && radius > 0 ? std::min(radius, 1e6) : 0;
    return static_cast<int>(std::ceil(r * reach)) + 1;
}

QRegion KitShapes::solidInterior(const QRect& rect, qreal radius, int inset) {
    const int corner = std::max(cornerExtent(radius), inset);
    inset = std::max(inset, 0);
    QRegion interior;
    const QRect across = rect.adjusted(inset, corner, -inset, -corner);
    const QRect down = rect.adjusted(corner, inset, -corner, -inset);
    if (across.isValid() && !across.isEmpty())
        interior += across;
    if (down.isValid() && !down.isEmpty())
        interior += down;
    return interior;
}

QPainterPath KitShapes::capsule(const QRectF& rect) {
    QPainterPath path;
    if (!finiteRect(rect))
        return path;
    const qreal radius = std::min(rect.width(), rect.height()) / 2;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

} // namespace talvorn
