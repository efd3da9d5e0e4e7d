#pragma once

#include <QPainterPath>
#include <QRectF>
#include <QRegion>

namespace talvorn {

// The kit's rounded shapes.
class KitShapes final {
public:
    KitShapes() = delete;

    // A rounded rectangle with continuous (squircle) corners: each corner eases into the straight edge
    // over about 1.53 × radius instead of meeting it abruptly. When the rectangle is too small for
    // that, the corners fall back to plain arcs of at most half the shorter side. A negative,
    // infinite or NaN radius counts as 0, and an empty or invalid rectangle gives an empty path.
    static QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius);
    // The same shape inset by half of `lineWidth`, so that a stroke of that width lies within the edge.
    static QPainterPath strokeWithin(const QRectF& rect, qreal radius, qreal lineWidth);
    // The whole pixels of `rect` that its continuous rounded rectangle covers fully and that lie at least
    // `inset` pixels inside its edge: the rectangle less a square at each corner as long as the corner's
    // curve (plus a pixel), a cross. Empty when nothing is left.
    static QRegion solidInterior(const QRect& rect, qreal radius, int inset = 0);
    // How far a corner of `radius` reaches along each edge before the edge is straight, in whole pixels
    // with one to spare: the corner squares solidInterior leaves out, and the corner pieces that the
    // shadow and outline painters cut.
    static int cornerExtent(qreal radius);
    // A stadium whose ends are half circles.
    static QPainterPath capsule(const QRectF& rect);
};

} // namespace talvorn
