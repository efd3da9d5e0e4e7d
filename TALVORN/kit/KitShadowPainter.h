#pragma once

#include <QColor>
#include <QRect>
#include <QRegion>

class QPainter;

namespace talvorn {

// Soft drop shadows painted from a cached blurred corner set (a nine-slice per radius, blur, colour and
// pixel ratio), so that many surfaces cost one small blur each kind instead of one per frame.
class KitShadowPainter final {
public:
    KitShadowPainter() = delete;

    // How far a shadow of `blur` reaches beyond its shape, in whole pixels.
    static int spread(qreal blur);
    // Paints the shadow of the continuous rounded rectangle `shape` (radius `radius`), blurred by `blur`
    // (the blur radius; its Gaussian has a standard deviation of blur / 2), in `color`. `covered` is
    // where something opaque will be painted over it (the surface that casts it): the shadow's even
    // middle is left out when it lies wholly inside, so a large surface does not blend it in for nothing.
    static void paint(QPainter& painter, const QRect& shape, qreal radius, qreal blur, const QColor& color,
                      const QRegion& covered = QRegion());
};

// Thin outlines of continuous rounded rectangles, painted from a cached set of corners and edges (one per
// radius, width, colour and pixel ratio). Stroking a large outline anew is slow out of proportion to the
// few pixels it colours: Qt spreads the spans of every thin stroke over its fill threads.
class KitOutlinePainter final {
public:
    KitOutlinePainter() = delete;

    // What an antialiased `width` pen in `color` draws along KitShapes::strokeWithin(rect, radius, width):
    // an outline lying just inside `rect`.
    static void paint(QPainter& painter, const QRect& rect, qreal radius, qreal width, const QColor& color);
};

} // namespace talvorn
