/*
 * Blurs, fades and scales an image while it is painted, and applies the same to a widget as a
 * graphics effect. The effect's draw takes the widget's picture and passes it to IslandBlur::draw,
 * which calls blurred and places the result so that the content stays where it was. The margin of
 * twice the radius appears in both blurred and boundingRectFor, which must agree or the faded
 * edges are cut off.
 */
#include "TALVORN/island/views/IslandBlur.h"

#include <QPainter>
#include <cmath>

namespace talvorn {

QImage IslandBlur::blurred(const QImage& source, double radius) {
    if (radius <= 0 || source.isNull())
        return source;
    // A shrink to a fraction and a smooth grow back, twice, spreads each pixel about as a Gaussian of
    // that radius would, at a small part of its cost; the transparent margin lets the edges fade out.
    const int margin = int(std::ceil(radius * 2));
    QImage canvas(source.width() + 2 * margin, source.height() + 2 * margin, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(1);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        QImage plain = source;
        // At ratio 1 a drawn image pixel covers one canvas pixel; the source's own ratio is put
        // back at the end.
        plain.setDevicePixelRatio(1);
        painter.drawImage(margin, margin, plain);
    }
    // A radius of 6 shrinks by 4; up to 1.5 the factor stays 1 and the size is kept.
    const double factor = std::max(1.0, radius / 1.5);
    const QSize small(std::max(1, int(canvas.width() / factor)), std::max(1, int(canvas.height() / factor)));
    for (int pass = 0; pass < 2; ++pass)
        canvas = canvas.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                     .scaled(canvas.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    canvas.setDevicePixelRatio(source.devicePixelRatio());
    return canvas;
}

void IslandBlur::draw(QPainter& painter, const QImage& content, const QPointF& at) const {
    painter.save();
    const double ratio = content.devicePixelRatio();
    const QSizeF size = QSizeF(content.size()) / ratio;
    const QPointF pivot = at + QPointF(size.width() * anchor.x(), size.height() * anchor.y());
    // Moving the pivot to the origin, scaling and moving back leaves the anchor point in place.
    painter.translate(pivot);
    painter.scale(scale, scale);
    painter.translate(-pivot);
    painter.setOpacity(painter.opacity() * std::clamp(opacity, 0.0, 1.0));
    const QImage image = blurred(content, radius);
    // Half the growth, turned from image pixels into logical units: 224 against 200 pixels at
    // ratio 2 gives 6.
    const double margin = (image.width() - content.width()) / 2.0 / ratio;
    painter.drawImage(at - QPointF(margin, margin), image);
    painter.restore();
}

void IslandBlurEffect::setBlur(const IslandBlur& blur) {
    m_blur = blur;
    updateBoundingRect();
    update();
}

QRectF IslandBlurEffect::boundingRectFor(const QRectF& rect) const {
    const double margin = std::ceil(m_blur.radius * 2);
    return rect.adjusted(-margin, -margin, margin, margin);
}

void IslandBlurEffect::draw(QPainter* painter) {
    if (m_blur.isIdentity()) {
        drawSource(painter);
        return;
    }
    QPoint offset;
    // No padding, since blurred adds its own margin; offset is where the picture's corner belongs.
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (pixmap.isNull())
        return;
    m_blur.draw(*painter, pixmap.toImage(), QPointF(offset));
}

} // namespace talvorn
