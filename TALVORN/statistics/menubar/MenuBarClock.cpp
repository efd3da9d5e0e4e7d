/*
 * Runs delayed tasks on single-shot timers, keeping each under its handle until it fires or is
 * cancelled.
 */
#include "TALVORN/statistics/menubar/MenuBarClock.h"

#include <QTimer>

namespace talvorn {

MenuBarClock::Handle MenuBarTimerClock::after(std::chrono::milliseconds delay, std::function<void()> task) {
    const Handle handle = ++m_next;
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(delay);
    connect(timer, &QTimer::timeout, this, [this, handle, timer, task = std::move(task)] {
        // Forgotten before the task runs, so cancelling this handle from inside the task finds
        // nothing.
        m_timers.remove(handle);
        timer->deleteLater();
        task();
    });
    m_timers.insert(handle, timer);
    timer->start();
    return handle;
}

void MenuBarTimerClock::cancel(Handle handle) {
    if (QTimer* timer = m_timers.take(handle)) {
        timer->stop();
        timer->deleteLater();
    }
}

} // namespace talvorn
