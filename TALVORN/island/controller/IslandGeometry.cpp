/*
 * Works out the island's rectangles from the screen frame, the notch and the menu bar height. Each
 * placement starts from notchArea(), so the same arithmetic serves displays with and without a
 * notch.
 */
#include "TALVORN/island/controller/IslandGeometry.h"

#include <algorithm>
#include <cmath>

namespace talvorn {

QRectF IslandGeometry::notchArea() const {
    if (notch)
        return *notch;
    return QRectF(screenFrame.center().x() - virtualNotchWidth / 2, top(screenFrame) - menuBarHeight,
                  virtualNotchWidth, menuBarHeight);
}

QRectF IslandGeometry::bubbleFrame(double width) const {
    const QRectF n = notchArea();
    const double h = n.height();
    // The gap starts at the island's right edge, half its width from the notch's centre; a notch
    // 30 high gives a bubble 38 × 30.
    return QRectF(n.center().x() + width / 2 + 6, top(screenFrame) - h, h + 8, h);
}

QRectF IslandGeometry::islandRect(double width, double height) const {
    const QRectF n = notchArea();
    return QRectF(n.center().x() - width / 2, top(screenFrame) - height, width, height);
}

QRectF IslandGeometry::trailingEarFrame(double width, double height) const {
    const QRectF n = notchArea();
    const QRectF island = islandRect(width, height);
    const double right = n.x() + n.width();
    // An island narrower than the notch would give a negative width, so it stops at 0. Centred on
    // a 190 wide notch, a 300 wide island leaves 150 - 95 = 55.
    return QRectF(right, island.y() - 1, std::max(0.0, island.x() + island.width() - right), height + 2);
}

bool rectsNearlyEqual(const QRectF& a, const QRectF& b) {
    return std::abs(a.x() - b.x()) <= 1 && std::abs(a.y() - b.y()) <= 1 && std::abs(a.width() - b.width()) <= 1 &&
           std::abs(a.height() - b.height()) <= 1;
}

QRectF grown(const QRectF& rect, double dx, double dy) { return rect.adjusted(-dx, -dy, dx, dy); }

bool containsPoint(const QRectF& rect, QPointF point) {
    return point.x() >= rect.left() && point.x() <= rect.right() && point.y() >= rect.top() &&
           point.y() <= rect.bottom();
}

} // namespace talvorn
