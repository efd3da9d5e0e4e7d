#pragma once

#include <QRectF>
#include <optional>

namespace talvorn {

// Where the island sits. Rectangles are in the island's global space: origin at the bottom left of
// the primary screen, y growing upwards (ScreenCoordinates flips them to and from the root window's).
// So a rect's top edge is y + height.
struct IslandGeometry {
    QRectF screenFrame;
    // Absent on a display without a notch: every Linux display.
    std::optional<QRectF> notch;
    double menuBarHeight = 0;

    static constexpr double virtualNotchWidth = 190;

    static double top(const QRectF& rect) { return rect.y() + rect.height(); }

    // The notch, or the notch-sized area at the top centre of a display without one.
    QRectF notchArea() const;
    // The bubble of the second activity, 6 points right of an island `width` wide.
    QRectF bubbleFrame(double width) const;
    // The part of an island `width` × `height` right of the notch, one point larger above and below.
    QRectF trailingEarFrame(double width, double height) const;
    // The island shape of that size, centred under the notch and hanging from the screen's top.
    QRectF islandRect(double width, double height) const;

    friend bool operator==(const IslandGeometry&, const IslandGeometry&) = default;
};

// minX, minY, width and height each within one point.
bool rectsNearlyEqual(const QRectF& a, const QRectF& b);

// `rect` made larger by `dx` on the left and right and by `dy` above and below.
QRectF grown(const QRectF& rect, double dx, double dy);
// Contains with the edges included, as the island's hit tests count a pointer on the top row.
bool containsPoint(const QRectF& rect, QPointF point);

} // namespace talvorn
