#include "TALVORN/kit/KitShadowPainter.h"

#include "TALVORN/kit/KitShapes.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <algorithm>
#include <cmath>
#include <qdrawutil.h>
#include <vector>

namespace talvorn {

namespace {

qreal sane(qreal value) {
    return std::isfinite(value) && value > 0 ? value : 0;
}

// One box pass along rows (or columns) of an 8-bit alpha image.
void boxPass(QImage& image, int radius, bool horizontal) {
    const int width = image.width();
    const int height = image.height();
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    const int window = 2 * radius + 1;
    std::vector<uchar> line(static_cast<std::size_t>(length));
    for (int l = 0; l < lines; ++l) {
        const auto at = [&](int i) -> uchar& {
            return horizontal ? image.scanLine(l)[i] : image.scanLine(i)[l];
        };
        for (int i = 0; i < length; ++i)
            line[static_cast<std::size_t>(i)] = at(i);
        int sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += (i >= 0 && i < length) ? line[static_cast<std::size_t>(i)] : 0;
        for (int i = 0; i < length; ++i) {
            at(i) = static_cast<uchar>(sum / window);
            const int leaving = i - radius;
            const int entering = i + radius + 1;
            if (leaving >= 0)
                sum -= line[static_cast<std::size_t>(leaving)];
            if (entering < length)
                sum += line[static_cast<std::size_t>(entering)];
        }
    }
}

// Three box passes each way approximate a Gaussian of the given standard deviation.
void blurAlpha(QImage& image, qreal sigma) {
    const int radius = std::max(0, static_cast<int>(std::lround(std::sqrt(sigma * sigma + 0.25) - 0.5)));
    if (radius == 0)
        return;
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(image, radius, true);
        boxPass(image, radius, false);
    }
}

QPixmap renderShadow(QSize logicalSize, const QRectF& shape, qreal radius, qreal blur, const QColor& color,
                     qreal ratio) {
    const QSize pixels(std::max(1, static_cast<int>(std::ceil(logicalSize.width() * ratio))),
                       std::max(1, static_cast<int>(std::ceil(logicalSize.height() * ratio))));
    QImage alpha(pixels, QImage::Format_Alpha8);
    alpha.fill(0);
    {
        QPainter painter(&alpha);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(ratio, ratio);
        painter.fillPath(KitShapes::continuousRoundedRect(shape, radius), Qt::black);
    }
    blurAlpha(alpha, blur / 2 * ratio);

    QImage tinted(pixels, QImage::Format_ARGB32_Premultiplied);
    const int red = color.red();
    const int green = color.green();
    const int blue = color.blue();
    const int opacity = color.alpha();
    for (int y = 0; y < pixels.height(); ++y) {
        const uchar* source = alpha.constScanLine(y);
        auto* target = reinterpret_cast<QRgb*>(tinted.scanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            const int a = source[x] * opacity / 255;
            target[x] = qRgba(red * a / 255, green * a / 255, blue * a / 255, a);
        }
    }
    QPixmap pixmap = QPixmap::fromImage(tinted);
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

} // namespace

int KitShadowPainter::spread(qreal blur) {
    return static_cast<int>(std::ceil(std::min(sane(blur), 512.0) * 1.5));
}

void KitShadowPainter::paint(QPainter& painter, const QRect& shape, qreal radius, qreal blur,
                             const QColor& color) {
    if (shape.isEmpty() || color.alpha() == 0)
        return;
    const qreal r = std::min(sane(radius), 512.0);
    const int reach = spread(blur);
    const qreal ratio = painter.device() ? std::clamp(painter.device()->devicePixelRatioF(), 1.0, 8.0) : 1.0;
    const QRect target = shape.adjusted(-reach, -reach, reach, reach);

    // The corners of the continuous shape reach about 1.53 radii along each edge.
    const int corner = static_cast<int>(std::ceil(r * 1.53)) + 1;
    const int slice = corner + reach;
    if (target.width() < 2 * slice + 1 || target.height() < 2 * slice + 1) {
        const QPixmap single = renderShadow(
            target.size(), QRectF(reach, reach, shape.width(), shape.height()), r, blur, color, ratio);
        painter.drawPixmap(target.topLeft(), single);
        return;
    }

    const QString key = QStringLiteral("talvorn-shadow|%1|%2|%3|%4")
                            .arg(r)
                            .arg(sane(blur))
                            .arg(color.rgba(), 8, 16, QLatin1Char('0'))
                            .arg(ratio);
    QPixmap nine;
    if (!QPixmapCache::find(key, &nine)) {
        const int inner = 2 * corner + 1;
        const QSize size(inner + 2 * reach, inner + 2 * reach);
        nine = renderShadow(size, QRectF(reach, reach, inner, inner), r, blur, color, ratio);
        QPixmapCache::insert(key, nine);
    }
    qDrawBorderPixmap(&painter, target, QMargins(slice, slice, slice, slice), nine);
}

} // namespace talvorn
