/*
 * Fits a picture into a fixed-height panel and turns a mouse drag into a region and two arrow ends
 * in image pixels. A press stores a point in picture coordinates; an accepted move converts both
 * ends with toPixels(), stores them through setSelection() and then emits selectionDragged().
 * Painting and dragging share scale() and pictureRect(), so a pixel is drawn where the mouse picks
 * it.
 */
#include "TALVORN/capture/screenshots/ScreenshotSelectionView.h"

#include "TALVORN/kit/KitShapes.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace talvorn {

ScreenshotSelectionView::ScreenshotSelectionView(QWidget* parent)
    : QWidget(parent) {
    setFixedHeight(400);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleDescription(QStringLiteral("Drag to select an area. The Selection fields below provide keyboard "
                                            "access to pixel coordinates."));
}

void ScreenshotSelectionView::setImage(const ScreenshotImage& image) {
    m_width = image.width;
    m_height = image.height;
    setAccessibleName(QStringLiteral("Current screenshot, %1 by %2 pixels").arg(image.width).arg(image.height));
    // The size is stored on each call, but the PNG is decoded only for a new id, so repeated calls
    // for one image stay cheap. Changed pixels under an old id would not appear.
    if (image.id != m_imageID) {
        m_imageID = image.id;
        m_bitmap = QImage::fromData(image.png); // nothing drawn when it does not decode
    }
    update();
}

void ScreenshotSelectionView::setSelection(const ScreenshotRegion& region, const ScreenshotPoint& start,
                                           const ScreenshotPoint& end) {
    m_region = region;
    m_start = start;
    m_end = end;
    update();
}

double ScreenshotSelectionView::scale() const {
    if (m_width < 1 || m_height < 1)
        return 0;
    // A 1600×1000 image in an 800×400 panel gives min(0.5, 0.4) = 0.4, shown as 640×400 with 80
    // points free on either side.
    return std::min(double(width()) / double(m_width), double(height()) / double(m_height));
}

QRectF ScreenshotSelectionView::pictureRect() const {
    const double s = scale();
    const QSizeF shown(double(m_width) * s, double(m_height) * s);
    return QRectF(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
}

ScreenshotPoint ScreenshotSelectionView::toPixels(QPointF local) const {
    const double s = scale();
    // The limit itself is allowed, so a region can reach the right or bottom edge. s must be above
    // 0, which mouseMoveEvent() checks before it converts.
    const auto axis = [s](double v, qint64 limit) {
        double pixels = v / s;
        if (pixels <= 0)
            pixels = 0;
        if (pixels > double(limit))
            pixels = double(limit);
        return qint64(std::trunc(pixels));
    };
    return {axis(local.x(), m_width), axis(local.y(), m_height)};
}

void ScreenshotSelectionView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    KitShapes::fillInBands(painter, rect(), QColor(128, 128, 128, 40));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    const QRectF picture = pictureRect();
    const double s = scale();
    if (!m_bitmap.isNull())
        painter.drawImage(picture, m_bitmap);
    // From here the origin is the picture's corner. Coordinates are multiplied by s instead of
    // scaling the painter, which keeps the pens 1 wide.
    painter.translate(picture.topLeft());
    if (m_region.isInside(m_width, m_height)) {
        QPen dashed(QColor(0, 122, 255), 1);
        dashed.setDashPattern({4, 3});
        painter.setPen(dashed);
        painter.setBrush(QColor(0, 122, 255, 26));
        painter.drawRect(QRectF(double(m_region.x) * s, double(m_region.y) * s, double(m_region.width) * s,
                                double(m_region.height) * s));
    }
    QPen line(QColor(0, 122, 255, 178), 1);
    line.setDashPattern({2, 3});
    line.setCapStyle(Qt::FlatCap);
    painter.setPen(line);
    painter.drawLine(QPointF(double(m_start.x) * s, double(m_start.y) * s), QPointF(double(m_end.x) * s, double(m_end.y) * s));
}

void ScreenshotSelectionView::mousePressEvent(QMouseEvent* event) {
    m_dragFrom = event->position() - pictureRect().topLeft();
}

void ScreenshotSelectionView::mouseMoveEvent(QMouseEvent* event) {
    if (!m_enabled || !(scale() > 0) || !(event->buttons() & Qt::LeftButton))
        return;
    // At scale 0.4, a drag from (100, 40) to (400, 240) in the picture gives pixels (250, 100) and
    // (1000, 600), hence the region {250, 100, 750, 500}. Dragging backwards gives the same
    // region, while start and end keep the direction.
    const ScreenshotPoint start = toPixels(m_dragFrom);
    const ScreenshotPoint end = toPixels(event->position() - pictureRect().topLeft());
    const ScreenshotRegion region{std::min(start.x, end.x), std::min(start.y, end.y), std::abs(end.x - start.x),
                                  std::abs(end.y - start.y)};
    setSelection(region, start, end);
    Q_EMIT selectionDragged(region, start, end);
}

} // namespace talvorn
