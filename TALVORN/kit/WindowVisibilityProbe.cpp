/*
 * Watches the window around the probe and tells a callback when that window becomes visible or
 * stops being so. observe() installs event filters on the window widget and on its native handle;
 * their events lead through evaluate() to report(), which drops repeats and queues the callback. A
 * counter raised by each report and by dismantle() makes older queued calls void.
 */
#include "TALVORN/kit/WindowVisibilityProbe.h"

#include <QEvent>
#include <QMetaObject>
#include <QWindow>

namespace talvorn {

WindowVisibilityProbe::WindowVisibilityProbe(Action action, QWidget* parent)
    : QWidget(parent)
    , m_action(std::move(action)) {
    setFixedSize(0, 0);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Without a parent there is no window to watch yet; the ParentChange event starts the
    // observation later.
    if (parent)
        observe();
}

WindowVisibilityProbe::~WindowVisibilityProbe() {
    dismantle();
}

void WindowVisibilityProbe::dismantle() {
    stopObserving();
    // A queued delivery carries the number it was made under; it finds a newer one and does nothing.
    ++m_delivery;
}

bool WindowVisibilityProbe::isSeen(const QWidget& window) {
    if (!window.isVisible() || window.isMinimized())
        return false;
    const QWindow* handle = window.windowHandle();
    // A visible window that has no native handle counts as seen, as there is no exposure to ask
    // about.
    return !handle || handle->isExposed();
}

bool WindowVisibilityProbe::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange)
        observe();
    return QWidget::event(event);
}

bool WindowVisibilityProbe::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Close:
        // Reported directly, because the window is still visible while it handles the close event
        // and evaluate() would find it seen.
        if (watched == m_window)
            report(false);
        break;
    case QEvent::Show:
        // The native window exists from the first showing on; its exposure tells of covering.
        if (m_window && m_window->windowHandle() != m_handle) {
            if (m_handle)
                m_handle->removeEventFilter(this);
            m_handle = m_window->windowHandle();
            if (m_handle)
                m_handle->installEventFilter(this);
        }
        evaluate();
        break;
    case QEvent::Hide:
    case QEvent::WindowStateChange:
    case QEvent::WindowActivate:
    case QEvent::Expose:
        evaluate();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void WindowVisibilityProbe::observe() {
    stopObserving();
    // A probe that left its window reports nothing.
    if (!parentWidget())
        return;
    m_window = window();
    m_window->installEventFilter(this);
    m_handle = m_window->windowHandle();
    if (m_handle)
        m_handle->installEventFilter(this);
    evaluate();
}

void WindowVisibilityProbe::stopObserving() {
    if (m_window)
        m_window->removeEventFilter(this);
    if (m_handle)
        m_handle->removeEventFilter(this);
    m_window = nullptr;
    m_handle = nullptr;
}

void WindowVisibilityProbe::evaluate() {
    if (m_window)
        report(isSeen(*m_window));
}

void WindowVisibilityProbe::report(bool visible) {
    // Before the first report the optional is empty and equals neither value, so the first one
    // passes, be it true or false.
    if (m_reported == visible)
        return;
    m_reported = visible;
    // If true is queued as delivery 1 and false follows as delivery 2 before the event loop runs,
    // the first call finds 1 against 2 and does nothing; the action hears only false.
    const quint64 delivery = ++m_delivery;
    QMetaObject::invokeMethod(
        this,
        [this, delivery, visible] {
            if (delivery == m_delivery && m_action)
                m_action(visible);
        },
        Qt::QueuedConnection);
}

} // namespace talvorn
