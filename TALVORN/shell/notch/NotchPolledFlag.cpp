/*
 * Caches a probe's answer and reads it again on a timer that runs between the host's show and hide
 * events, signalling only when a tick's answer differs from the cached one.
 */
#include "TALVORN/shell/notch/NotchPolledFlag.h"

#include <QEvent>
#include <QWidget>

namespace talvorn {

NotchPolledFlag::NotchPolledFlag(QWidget* host, std::chrono::milliseconds interval, std::function<bool()> probe,
                                 std::function<bool()> polls)
    : QObject(host)
    , m_probe(std::move(probe))
    , m_polls(std::move(polls)) {
    m_timer.setInterval(interval);
    connect(&m_timer, &QTimer::timeout, this, &NotchPolledFlag::tick);
    host->installEventFilter(this);
    // A host that is already visible may get no further Show event, so the timer starts here.
    if (host->isVisible())
        m_timer.start();
}

bool NotchPolledFlag::value() {
    if (!m_value)
        m_value = read();
    return *m_value;
}

void NotchPolledFlag::tick() {
    if (m_polls && !m_polls())
        return;
    const bool now = read();
    // Before the first read the empty optional equals neither true nor false, so a first tick
    // stores its reading and signals.
    if (m_value == now)
        return;
    m_value = now;
    emit changed();
}

bool NotchPolledFlag::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show)
        m_timer.start();
    else if (event->type() == QEvent::Hide)
        m_timer.stop();
    return QObject::eventFilter(watched, event);
}

} // namespace talvorn
