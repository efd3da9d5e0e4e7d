/*
 * Renders a drawing callback or a widget into a transparent image. The overloads narrow to one:
 * the widget form wraps its painting in a callback, the form without a scale takes the screen's,
 * and the last checks the size, allocates and paints.
 */
#include "TALVORN/kit/StaticImage.h"

#include <QColorSpace>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <cmath>
#include <limits>

namespace talvorn {

qreal StaticImage::screenScale() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 2.0;
}

std::optional<QImage> StaticImage::render(const QSizeF& size, const Draw& draw) {
    return render(size, draw, screenScale());
}

std::optional<QImage> StaticImage::render(const QSizeF& size, const Draw& draw, qreal scale) {
    const double width = std::ceil(size.width() * scale);
    const double height = std::ceil(size.height() * scale);
    // QImage counts pixels in int; anything beyond (or not a number) cannot be drawn.
    constexpr double limit = std::numeric_limits<int>::max();
    // Written as negations so that NaN, which fails every ordering test, is rejected before the
    // casts to int.
    if (!(width > 0) || !(height > 0) || width > limit || height > limit)
        return std::nullopt;
    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull())
        return std::nullopt;
    image.setColorSpace(QColorSpace(QColorSpace::SRgb));
    image.fill(Qt::transparent);
    // Set before the painter opens, so the callback draws in points: a width of 10.5 at scale 2
    // fills 21 pixels.
    image.setDevicePixelRatio(scale);
    {
        // The inner scope ends the painter before the image is returned.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        draw(painter);
    }
    return image;
}

std::optional<QImage> StaticImage::render(QWidget& view) {
    const QSize size = view.sizeHint().isValid() ? view.sizeHint() : view.size();
    // The widget keeps this size afterwards.
    view.resize(size);
    return render(QSizeF(size), [&view](QPainter& painter) {
        view.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    });
}

} // namespace talvorn
