/*
 * Shows a still picture of a display, fitted into an area of fixed height, and turns a left-button
 * drag over it into a region in the picture's pixels. Everything rests on scale(): pictureArea()
 * centres the picture with it, painting multiplies by it and pixelAt() divides by it. The region
 * is not stored here: painting reads it through the binding, and a drag writes it there and asks
 * for a repaint. A press must come first, since moves do nothing until it has set a start point.
 */
#include "TALVORN/capture/recording/RecordingRegionView.h"

#include "TALVORN/kit/KitShapes.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace talvorn {

RecordingRegionView::RecordingRegionView(const ScreenshotImage& image, Binding region, QWidget* parent)
    : QWidget(parent)
    , m_region(std::move(region))
{
    setFixedHeight(pickerHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Display preview for recording region"));
    setAccessibleDescription(QStringLiteral("Drag to choose a region, or use the X, Y, Width and Height fields below."));
    setImage(image);
}

void RecordingRegionView::setImage(const ScreenshotImage& image)
{
    // Must be worked out before m_image is replaced. The second test catches a picture that does
    // not match its data, such as a null one while there are bytes.
    const bool changed = image.png != m_image.png || m_picture.isNull() != image.png.isEmpty();
    m_image = image;
    // Undecodable data draws nothing; the area and the drag still work on the stated size.
    if (changed)
        m_picture = QImage::fromData(m_image.png, "PNG");
    update();
}

double RecordingRegionView::scale() const
{
    if (m_image.width <= 0 || m_image.height <= 0 || width() <= 0 || height() <= 0)
        return 0;
    // The smaller ratio makes both sides fit. A 1920 by 1080 picture in a 520 by 260 view gives
    // min(0.271, 0.241) = 0.241, so it is shown about 462 by 260 with some 29 points free on the
    // left and right.
    return std::min(double(width()) / double(m_image.width), double(height()) / double(m_image.height));
}

QRectF RecordingRegionView::pictureArea() const
{
    const double s = scale();
    const QSizeF shown(double(m_image.width) * s, double(m_image.height) * s);
    return QRectF(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
}

QPoint RecordingRegionView::pixelAt(QPointF point) const
{
    const double s = scale();
    // Divides by the scale, so callers need one above 0; the mouse handlers check that first. The
    // result runs from 0 to the side itself, so a drag can reach the far edge: at scale 0.25 and
    // side 1920, 100.3 gives 401 and 500 gives 1920, not 2000.
    const auto pixel = [s](double at, qint64 side) {
        const double value = at / s;
        return int(std::trunc(std::min(value <= 0 ? 0.0 : value, double(side))));
    };
    return QPoint(pixel(point.x(), m_image.width), pixel(point.y(), m_image.height));
}

ScreenshotRegion RecordingRegionView::regionBetween(QPointF start, QPointF current) const
{
    // Minimum and difference make the drag's direction irrelevant: (300, 200) to (100, 50) gives x
    // 100, y 50, width 200, height 150.
    const QPoint a = pixelAt(start);
    const QPoint b = pixelAt(current);
    return ScreenshotRegion{std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(a.x() - b.x()), std::abs(a.y() - b.y())};
}

QSize RecordingRegionView::sizeHint() const { return QSize(520, pickerHeight); }

void RecordingRegionView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor behind = palette().color(QPalette::Mid);
    behind.setAlphaF(0.3f);
    KitShapes::fillInBands(painter, rect(), behind);
    const double s = scale();
    if (s <= 0)
        return;
    const QRectF area = pictureArea();
    if (!m_picture.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(area, m_picture);
    }
    const ScreenshotRegion region = m_region.read ? m_region.read() : ScreenshotRegion{};
    if (!region.isInside(m_image.width, m_image.height))
        return;
    const QRectF drawn(area.left() + double(region.x) * s, area.top() + double(region.y) * s, double(region.width) * s,
                       double(region.height) * s);
    const QColor blue(0, 122, 255);
    QColor fill = blue;
    fill.setAlphaF(0.16f);
    KitShapes::fillInBands(painter, drawn, fill);
    QPen pen(blue, 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.drawRect(drawn);
}

void RecordingRegionView::mousePressEvent(QMouseEvent* event)
{
    // Any press ends the drag in hand, whichever button it is; only a left press on the picture
    // starts a new one.
    m_dragging = false;
    m_pressed.reset();
    const QRectF area = pictureArea();
    if (event->button() == Qt::LeftButton && scale() > 0 && area.contains(event->position()))
        m_pressed = event->position() - area.topLeft();
}

void RecordingRegionView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed || scale() <= 0)
        return;
    const QPointF current = event->position() - pictureArea().topLeft();
    // A drag begins only once the pointer moved a whole point; a click leaves the region alone.
    if (!m_dragging && std::hypot(current.x() - m_pressed->x(), current.y() - m_pressed->y()) < 1)
        return;
    // Once set, this stays until the release or the next press, so moving back to the start still
    // writes, down to a region of no size.
    m_dragging = true;
    if (m_region.write)
        m_region.write(regionBetween(*m_pressed, current));
    update();
}

void RecordingRegionView::mouseReleaseEvent(QMouseEvent*)
{
    m_pressed.reset();
    m_dragging = false;
}

} // namespace talvorn
