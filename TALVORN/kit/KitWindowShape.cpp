/*
 * Cuts a window to a rounded outline through its mask when no compositor runs. apply() attaches
 * one shaper as a child of the window; it filters the window's events and rebuilds the mask on
 * each resize.
 */
#include "TALVORN/kit/KitWindowShape.h"

#include "TALVORN/kit/KitShapes.h"
#include "platform/x11/Compositing.h"

#include <QEvent>
#include <QPainterPath>
#include <QRegion>
#include <QWidget>

namespace talvorn {

KitWindowShape::KitWindowShape(QWidget& window, qreal radius)
    : QObject(&window)
    , m_window(window)
    , m_radius(radius) {
    window.installEventFilter(this);
    reshape();
}

void KitWindowShape::apply(QWidget& window, qreal radius, bool compositorRunning) {
    // A second call on a shaped window changes nothing, so the first radius stays.
    if (compositorRunning || window.findChild<KitWindowShape*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    new KitWindowShape(window, radius);
}

void KitWindowShape::apply(QWidget& window, qreal radius) {
    apply(window, radius, platform::compositorRunning());
}

bool KitWindowShape::eventFilter(QObject* watched, QEvent* event) {
    // The widget's geometry is already the new one when its resize event arrives, so rect() is
    // current here.
    if (watched == &m_window && event->type() == QEvent::Resize)
        reshape();
    return QObject::eventFilter(watched, event);
}

void KitWindowShape::reshape() {
    const QRect area = m_window.rect();
    if (area.isEmpty())
        return;
    // A polygon of the rounded outline: whole pixels, so no half-covered pixel shows black.
    const QPolygon outline = KitShapes::continuousRoundedRect(QRectF(area), m_radius).toFillPolygon().toPolygon();
    m_window.setMask(QRegion(outline));
}

} // namespace talvorn
