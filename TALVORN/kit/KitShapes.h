#pragma once

#include <QBrush>
#include <QPainterPath>
#include <QRectF>
#include <QRegion>

class QPainter;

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

    // Fills `path` as QPainter::fillPath does, to the same pixels, a band of device rows at a time.
    // Qt's raster engine hands a translucent or antialiased fill of more than about ninety spans (a
    // rounded shape some thirty rows tall) to its shared fill threads and waits for them: at rest that
    // costs more than it saves on shapes this size, and on a busy machine each such wait is a wait for
    // every one of those threads' turns on a processor, which the first window paid at each of its
    // scroll bars and shadows. A band stays under that many spans: a few rows where the outline
    // curves or slants, which yields a span for nearly every pixel there, more where it only runs
    // straight down.
    static void fillInBands(QPainter& painter, const QPainterPath& path, const QBrush& brush);
    // Fills `rect` as QPainter::fillRect does, to the same pixels, in bands of device rows: a
    // translucent rectangle more than about ninety rows tall (an overlay, a tint over a page) goes to
    // those threads as well.
    static void fillInBands(QPainter& painter, const QRectF& rect, const QColor& color);
};

} // namespace talvorn
