#include "TALVORN/kit/InSightRefresh.h"

#include <QEvent>
#include <QWidget>
#include <utility>

namespace talvorn {

InSightRefresh::InSightRefresh(QWidget& view, std::function<void()> refresh)
    : QObject(&view)
    , m_view(view)
    , m_refresh(std::move(refresh)) {
    watchAncestors();
}

bool InSightRefresh::inSight(const QWidget& widget) {
    if (!widget.isVisible() || !widget.updatesEnabled())
        return false;
    QRect area = widget.rect();
    for (const QWidget* current = &widget; !current->isWindow(); current = current->parentWidget()) {
        area.translate(current->pos());
        area &= current->parentWidget()->rect();
        if (area.isEmpty())
            return false;
    }
    return !area.isEmpty();
}

bool InSightRefresh::runsAtOnce() const {
    return !m_view.window()->isVisible() || inSight(m_view);
}

void InSightRefresh::request() {
    if (runsAtOnce()) {
        m_pending = false;
        m_refresh();
        return;
    }
    m_pending = true;
}

void InSightRefresh::flush() {
    if (std::exchange(m_pending, false))
        m_refresh();
}

void InSightRefresh::watchAncestors() {
    for (const QPointer<QWidget>& widget : std::as_const(m_watched)) {
        if (widget)
            widget->removeEventFilter(this);
    }
    m_watched.clear();
    // The view and everything up to its window: scrolling moves an ancestor, a resize of the window
    // can widen a viewport, and showing any of them can bring the view into sight.
    for (QWidget* current = &m_view; current; current = current->isWindow() ? nullptr : current->parentWidget()) {
        current->installEventFilter(this);
        m_watched.append(current);
    }
}

bool InSightRefresh::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ParentChange:
        watchAncestors();
        [[fallthrough]];
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
        if (m_pending && runsAtOnce())
            flush();
        break;
    case QEvent::Paint:
        // Updates turned back on announce nothing but this pass. The refresh comes after it, not inside
        // it: new texts lay the view out again, and the next pass shows them.
        if (m_pending && watched == &m_view)
            QMetaObject::invokeMethod(
                this, [this] {
                    if (m_pending && runsAtOnce())
                        flush();
                },
                Qt::QueuedConnection);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace talvorn
