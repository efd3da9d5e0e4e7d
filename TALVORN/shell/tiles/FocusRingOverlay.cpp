/*
 * Lies over the whole host widget and paints a ring around the focused button inside it. The
 * application's focusChanged signal leads to follow, which picks the target and moves the event
 * filter to it; the filter then asks for a repaint when the target moves, resizes, hides or shows.
 * paintEvent works the position out anew through ringRect, so no geometry is stored that could go
 * stale.
 */
#include "TALVORN/shell/tiles/FocusRingOverlay.h"

#include "TALVORN/kit/KitBezel.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "platform/appearance/Appearance.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>

namespace talvorn {

namespace {

// The ring stands just outside the control, so it never covers the control's own edge.
constexpr int ringOutset = 3;
constexpr qreal ringRadius = 8;

// Controls that draw their own ring.
bool drawsOwnRing(const QWidget* widget) {
    return dynamic_cast<const KitBorderedButton*>(widget) != nullptr;
}

} // namespace

FocusRingOverlay::FocusRingOverlay(QWidget* host) : QWidget(host), m_host(host) {
    setObjectName(QStringLiteral("focusRingOverlay"));
    // The overlay covers the entire host, so without this it would take the clicks meant for the
    // controls below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(host->rect());
    host->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { follow(now); });
    // focusChanged does not fire for a focus that is already set, so the present one is picked up
    // here.
    follow(QApplication::focusWidget());
}

QRect FocusRingOverlay::ringRect() const {
    if (!m_target || !m_target->isVisible())
        return {};
    const QPoint topLeft = m_target->mapTo(m_host, QPoint(0, 0));
    // The overlay fills the host from its origin, so host coordinates serve for painting too. A
    // 100 by 30 button at (20, 10) gives a ring of 106 by 36 at (17, 7).
    return QRect(topLeft, m_target->size()).adjusted(-ringOutset, -ringOutset, ringOutset, ringOutset);
}

void FocusRingOverlay::follow(QWidget* focused) {
    QWidget* target = focused && focused != m_host && m_host->isAncestorOf(focused) && !drawsOwnRing(focused)
                          ? focused
                          : nullptr;
    // Scroll areas and other containers that take the focus themselves show it their own way.
    if (target && !target->inherits("QAbstractButton"))
        target = nullptr;
    // The filter leaves the old target before the pointer is overwritten; otherwise each control
    // once focused would keep sending its events here.
    if (m_target)
        m_target->removeEventFilter(this);
    m_target = target;
    if (m_target)
        m_target->installEventFilter(this);
    setVisible(m_target != nullptr);
    raise();
    update();
}

bool FocusRingOverlay::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == m_host && type == QEvent::Resize)
        setGeometry(m_host->rect());
    // A new child is stacked above its siblings and would cover the ring.
    if (watched == m_host && type == QEvent::ChildAdded)
        raise();
    if (watched == m_target.data() &&
        (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Hide || type == QEvent::Show))
        update();
    return QWidget::eventFilter(watched, event);
}

void FocusRingOverlay::paintEvent(QPaintEvent*) {
    const QRect ring = ringRect();
    if (ring.isEmpty())
        return;
    QPainter painter(this);
    KitBezel::paintFocusRing(painter, QRectF(ring), ringRadius, KitEnvironment::appearance(this));
}

} // namespace talvorn
