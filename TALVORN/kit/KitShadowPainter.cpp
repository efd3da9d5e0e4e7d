#include "TALVORN/kit/KitShadowPainter.h"

#include "TALVORN/kit/KitShapes.h"

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QPixmapCache>
#include <QString>
#include <QTransform>
#include <algorithm>
#include <cmath>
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
    // Straight into the pixels: QImage::scanLine checks for sharing on every call.
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const qsizetype step = horizontal ? 1 : stride;
    std::vector<uchar> line(static_cast<std::size_t>(length));
    for (int l = 0; l < lines; ++l) {
        uchar* const start = bits + (horizontal ? l * stride : l);
        const auto at = [&](int i) -> uchar& { return start[i * step]; };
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
        KitShapes::fillInBands(painter, KitShapes::continuousRoundedRect(shape, radius), Qt::black);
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

// Paints `nine` (a square of corners, with a one-point middle row and column that repeats along the
// edges) over `target`: corners as they are, edges stretched along their length. The middle is painted
// only when asked for.
void drawSlices(QPainter& painter, const QRect& target, int slice, const QPixmap& nine, bool middle) {
    const qreal ratio = nine.devicePixelRatio();
    const qreal s = slice * ratio;
    const qreal across = nine.width() - 2 * s;
    const qreal down = nine.height() - 2 * s;
    const int innerWidth = target.width() - 2 * slice;
    const int innerHeight = target.height() - 2 * slice;
    const int left = target.left();
    const int top = target.top();
    const int right = left + slice + innerWidth;
    const int bottom = top + slice + innerHeight;
    const qreal far = s + across;
    const qreal low = s + down;
    const auto piece = [&](int x, int y, int width, int height, qreal sx, qreal sy, qreal sw, qreal sh) {
        painter.drawPixmap(QRectF(x, y, width, height), nine, QRectF(sx, sy, sw, sh));
    };
    // Qt hands a scaled drawing of 96 device rows or more to its fill threads, waking them and waiting
    // for them: for a tall card, every repaint of anything over it cost a round of thread switches for
    // a few hundred pixels. The stretched pieces repeat one row, so bands of fewer rows draw the same
    // pixels on the painting thread alone.
    const int band = std::max(1, static_cast<int>(64 / ratio));
    const auto tall = [&](int x, int y, int width, int height, qreal sx, qreal sw) {
        for (int from = 0; from < height; from += band)
            piece(x, y + from, width, std::min(band, height - from), sx, s, sw, down);
    };
    piece(left, top, slice, slice, 0, 0, s, s);
    piece(right, top, slice, slice, far, 0, s, s);
    piece(left, bottom, slice, slice, 0, low, s, s);
    piece(right, bottom, slice, slice, far, low, s, s);
    piece(left + slice, top, innerWidth, slice, s, 0, across, s);
    piece(left + slice, bottom, innerWidth, slice, s, low, across, s);
    tall(left, top + slice, slice, innerHeight, 0, s);
    tall(right, top + slice, slice, innerHeight, far, s);
    if (middle)
        tall(left + slice, top + slice, innerWidth, innerHeight, s, across);
}

QString sliceKey(const char* kind, qreal radius, qreal size, const QColor& color, qreal ratio) {
    return QStringLiteral("talvorn-%1|%2|%3|%4|%5")
        .arg(QLatin1String(kind))
        .arg(radius)
        .arg(size)
        .arg(color.rgba(), 8, 16, QLatin1Char('0'))
        .arg(ratio);
}

qreal deviceRatio(const QPainter& painter) {
    return painter.device() ? std::clamp(painter.device()->devicePixelRatioF(), 1.0, 8.0) : 1.0;
}

} // namespace

int KitShadowPainter::spread(qreal blur) {
    return static_cast<int>(std::ceil(std::min(sane(blur), 512.0) * 1.5));
}

void KitShadowPainter::paint(QPainter& painter, const QRect& shape, qreal radius, qreal blur,
                             const QColor& color, const QRegion& covered) {
    if (shape.isEmpty() || color.alpha() == 0)
        return;
    const qreal r = std::min(sane(radius), 512.0);
    const int reach = spread(blur);
    const qreal ratio = deviceRatio(painter);
    const QRect target = shape.adjusted(-reach, -reach, reach, reach);

    const int corner = KitShapes::cornerExtent(r);
    const int slice = corner + reach;
    if (target.width() < 2 * slice + 1 || target.height() < 2 * slice + 1) {
        const QPixmap single = renderShadow(
            target.size(), QRectF(reach, reach, shape.width(), shape.height()), r, blur, color, ratio);
        painter.drawPixmap(target.topLeft(), single);
        return;
    }

    const QString key = sliceKey("shadow", r, sane(blur), color, ratio);
    QPixmap nine;
    if (!QPixmapCache::find(key, &nine)) {
        const int inner = 2 * corner + 1;
        const QSize size(inner + 2 * reach, inner + 2 * reach);
        nine = renderShadow(size, QRectF(reach, reach, inner, inner), r, blur, color, ratio);
        QPixmapCache::insert(key, nine);
    }
    const QRect middle = target.adjusted(slice, slice, -slice, -slice);
    drawSlices(painter, target, slice, nine, !QRegion(middle).subtracted(covered).isEmpty());
}

void KitOutlinePainter::paint(QPainter& painter, const QRect& rect, qreal radius, qreal width,
                              const QColor& color) {
    const qreal w = std::min(sane(width), 64.0);
    if (rect.isEmpty() || color.alpha() == 0 || w <= 0)
        return;
    const qreal r = std::min(sane(radius), 512.0);
    const auto strokeOnto = [&](QPainter& onto, const QRectF& area) {
        onto.setRenderHint(QPainter::Antialiasing);
        QPen pen(color);
        pen.setWidthF(w);
        onto.setPen(pen);
        onto.setBrush(Qt::NoBrush);
        onto.drawPath(KitShapes::strokeWithin(area, r, w));
    };
    // The corner's curve and its antialiased edge, and the pen's width.
    const int slice = KitShapes::cornerExtent(r) + static_cast<int>(std::ceil(w));
    const qreal ratio = deviceRatio(painter);
    // The pieces meet the stroke's pixels only where their seams fall between whole device pixels: a
    // whole pixel ratio, and a painter that only moves by whole points.
    const QTransform& transform = painter.worldTransform();
    const bool onPixels = ratio == std::floor(ratio) && transform.type() <= QTransform::TxTranslate &&
                          transform.dx() == std::floor(transform.dx()) &&
                          transform.dy() == std::floor(transform.dy());
    if (!onPixels || rect.width() < 2 * slice + 1 || rect.height() < 2 * slice + 1) {
        painter.save();
        strokeOnto(painter, QRectF(rect));
        painter.restore();
        return;
    }
    const QString key = sliceKey("outline", r, w, color, ratio);
    QPixmap nine;
    // The antialiased edge reaches a little outside the rectangle, so the pieces take a point more.
    constexpr int bleed = 1;
    if (!QPixmapCache::find(key, &nine)) {
        const int side = 2 * slice + 1;
        const int pixels = static_cast<int>((side + 2 * bleed) * ratio);
        QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter onto(&image);
            onto.scale(ratio, ratio);
            strokeOnto(onto, QRectF(bleed, bleed, side, side));
        }
        nine = QPixmap::fromImage(std::move(image));
        nine.setDevicePixelRatio(ratio);
        QPixmapCache::insert(key, nine);
    }
    drawSlices(painter, rect.adjusted(-bleed, -bleed, bleed, bleed), slice + bleed, nine, false);
}

} // namespace talvorn
