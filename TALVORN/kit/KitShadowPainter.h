#pragma once

#include <QColor>
#include <QRect>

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
    // (the blur radius; its Gaussian has a standard deviation of blur / 2), in `color`.
    static void paint(QPainter& painter, const QRect& shape, qreal radius, qreal blur, const QColor& color);
};

} // namespace talvorn
