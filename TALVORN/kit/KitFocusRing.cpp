#include "TALVORN/kit/KitFocusRing.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitShapes.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPainter>
#include <QSplitter>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace talvorn {

namespace {

constexpr const char* radiusProperty = "talvornFocusRingRadius";
constexpr const char* aroundProxyProperty = "talvornFocusRingAroundProxy";

// The control that stands for a focused field: its parent, where the parent asked for the ring and
// the field is its focus proxy.
QWidget* ringedParent(QObject* field) {
    auto* widget = qobject_cast<QWidget*>(field);
    QWidget* parent = widget ? widget->parentWidget() : nullptr;
    return parent && parent->focusProxy() == widget && parent->property(aroundProxyProperty).toBool() ? parent
                                                                                                         : nullptr;
}

qreal radiusOf(const QWidget* control) {
    const QVariant radius = control->property(radiusProperty);
    return radius.isValid() ? radius.toReal() : KitFocusRing::defaultRadius;
}

// A control whose focus the user sees already: text entry shows its caret.
bool showsItsOwnFocus(const QWidget* control) {
    return qobject_cast<const QLineEdit*>(control) || qobject_cast<const QAbstractSpinBox*>(control) ||
           qobject_cast<const QTextEdit*>(control) || qobject_cast<const QPlainTextEdit*>(control) ||
           control->inherits("QMenu") || control->inherits("QMenuBar");
}

QRect ringArea(const QWidget& control, const QWidget& host) {
    const QRect outer = control.rect().adjusted(-KitFocusRing::outset, -KitFocusRing::outset,
                                                KitFocusRing::outset, KitFocusRing::outset);
    return outer.translated(control.mapTo(&host, QPoint(0, 0)));
}

// The widget the ring is drawn in: the control's parent, or the nearest ancestor with room for the whole
// ring when the parent is cut tight around its controls (a row of chips). A scroll view's viewport or
// a window is as far as it goes: what they cut is out of sight anyway. So is a splitter's pane: a
// splitter takes every child widget for a pane of its own, and the ring would stand beside the page
// as an empty framed column.
QWidget* hostFor(QWidget& control) {
    QWidget* host = control.parentWidget();
    while (host && !host->isWindow() && !host->rect().contains(ringArea(control, *host))) {
        QWidget* above = host->parentWidget();
        const auto* scrollView = above ? qobject_cast<const QAbstractScrollArea*>(above) : nullptr;
        if (!above || (scrollView && scrollView->viewport() == host) || qobject_cast<const QSplitter*>(above))
            break;
        host = above;
    }
    return host;
}

class RingWidget final : public QWidget {
public:
    RingWidget(QWidget* parent)
        : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setObjectName(QStringLiteral("KitFocusRing"));
    }

    void setControl(QWidget* control) {
        m_control = control;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!m_control)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(V3Palette::accent().resolve(KitEnvironment::appearance(m_control)));
        pen.setWidthF(KitFocusRing::ringWidth);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const qreal half = KitFocusRing::ringWidth / 2;
        const QRectF ring = QRectF(rect()).adjusted(half, half, -half, -half);
        painter.drawPath(KitShapes::continuousRoundedRect(ring, radiusOf(m_control) + KitFocusRing::outset - half));
    }

private:
    QPointer<QWidget> m_control;
};

} // namespace

KitFocusRing::KitFocusRing(QApplication& application)
    : QObject(&application) {
    // Watches every object's events (the control's moves and the user's clicks) without touching them.
    application.installEventFilter(this);
}

KitFocusRing::~KitFocusRing() {
    delete m_ring.data();
}

void KitFocusRing::setCornerRadius(QWidget& control, qreal radius) {
    control.setProperty(radiusProperty, radius);
}

void KitFocusRing::ringAroundFocusProxy(QWidget& control) {
    control.setProperty(aroundProxyProperty, true);
}

QWidget* KitFocusRing::control() const {
    return m_ring && m_ring->isVisible() ? m_control.data() : nullptr;
}

QWidget* KitFocusRing::ringWidget() const {
    return m_ring.data();
}

void KitFocusRing::focusMoved(QWidget* now, Qt::FocusReason reason) {
    // Tab, Shift+Tab and shortcuts are the keyboard's; coming back to a window keeps what it showed. A
    // focus set by the program (a sheet focusing its frame) or by a click shows no ring.
    const bool fromKeyboard = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                              reason == Qt::ShortcutFocusReason ||
                              (reason == Qt::ActiveWindowFocusReason &&
                               now->window()->testAttribute(Qt::WA_KeyboardFocusChange));
    if (QWidget* parent = ringedParent(now); fromKeyboard && parent) {
        attach(parent);
        return;
    }
    if (!fromKeyboard || now->isWindow() || !now->parentWidget() || showsItsOwnFocus(now)) {
        detach();
        return;
    }
    attach(now);
}

void KitFocusRing::attach(QWidget* control) {
    m_control = control;
    QWidget* parent = hostFor(*control);
    if (!m_ring) {
        m_ring = new RingWidget(parent);
    } else if (m_ring->parentWidget() != parent) {
        m_ring->setParent(parent);
    }
    static_cast<RingWidget*>(m_ring.data())->setControl(control);
    place();
}

void KitFocusRing::detach() {
    m_control = nullptr;
    if (m_ring)
        m_ring->hide();
}

void KitFocusRing::place() {
    if (!m_ring || !m_control)
        return;
    if (!m_control->isVisible()) {
        m_ring->hide();
        return;
    }
    m_ring->setGeometry(ringArea(*m_control, *m_ring->parentWidget()));
    m_ring->raise();
    m_ring->show();
    m_ring->update();
}

bool KitFocusRing::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::FocusIn:
        if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget == QApplication::focusWidget())
            focusMoved(widget, static_cast<QFocusEvent*>(event)->reason());
        break;
    case QEvent::FocusOut:
        if (m_control && (watched == m_control || ringedParent(watched) == m_control) &&
            static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
            detach();
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // A pointer user does not need the ring; the next Tab brings it back.
        if (m_ring && m_ring->isVisible() && watched->isWidgetType())
            detach();
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ZOrderChange:
        // The control, or a widget between it and the ring's host, moved.
        if (m_control && m_ring && m_ring->isVisible() && watched->isWidgetType() && watched != m_ring &&
            (watched == m_control || static_cast<QWidget*>(watched)->isAncestorOf(m_control)) &&
            m_ring->parentWidget()->isAncestorOf(static_cast<QWidget*>(watched)))
            place();
        else if (watched == m_control)
            place();
        break;
    case QEvent::ParentChange:
        if (watched == m_control)
            attach(m_control);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace talvorn
