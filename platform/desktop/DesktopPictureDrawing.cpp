/*
 * Loads a picture file with a bound on its size and paints it into a rectangle, placed by the
 * caller's options. The two functions share no state: a null image from the first can go to the
 * second, which then paints just the fill.
 */
#include "platform/desktop/DesktopPictureDrawing.h"

#include <QImageReader>
#include <QPainter>

namespace talvorn::platform {

namespace {

// 16,384 by 16,384 pixels: beyond any display, and 1 GiB of 32-bit pixels at most.
constexpr qint64 largestSide = 16384;

} // namespace

QImage readDesktopPicture(const QString& path) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // The limit is in megabytes and static in Qt, so it applies process-wide; 16384 x 16384 x 4
    // bytes is exactly 1024.
    reader.setAllocationLimit(1024);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > largestSide || size.height() > largestSide))
        return {};
    return reader.read();
}

void drawDesktopPicture(QPainter& painter, const QRect& frame, const QImage& image,
                        const DesktopPictureOptions& options) {
    using Scaling = DesktopPictureOptions::Scaling;
    painter.save();
    painter.setClipRect(frame);
    painter.fillRect(frame, options.fillColor.value_or(Qt::black));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF picture = image.size();
    QSizeF drawn = picture;
    switch (options.scaling) {
    case Scaling::proportional:
        drawn = picture.scaled(frame.size(), options.allowsClipping ? Qt::KeepAspectRatioByExpanding
                                                                    : Qt::KeepAspectRatio);
        break;
    case Scaling::axesIndependently:
        drawn = frame.size();
        break;
    case Scaling::none:
        break;
    }
    // Negative offsets centre an overflowing picture: 2000x1000 covering a 1000x1000 frame starts
    // 500 left of it, and the clip cuts both sides equally.
    const QPointF origin(frame.x() + (frame.width() - drawn.width()) / 2.0,
                         frame.y() + (frame.height() - drawn.height()) / 2.0);
    painter.drawImage(QRectF(origin, drawn), image);
    painter.restore();
}

} // namespace talvorn::platform
