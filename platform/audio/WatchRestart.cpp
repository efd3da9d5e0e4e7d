/*
 * Drives a single-shot timer whose pause grows with each loss and goes back to the shortest on
 * success or stop.
 */
#include "platform/audio/WatchRestart.h"

#include <algorithm>
#include <utility>

namespace talvorn::platform {

WatchRestart::WatchRestart(std::function<void()> retry)
    : m_retry(std::move(retry)) {
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
        if (m_retry)
            m_retry();
    });
}

void WatchRestart::lost() {
    m_restarting = true;
    m_timer.start(m_pause);
    // Doubled after the timer has taken the current value, so losses in a row wait 250, 500, 1000
    // and 1000 ms.
    m_pause = std::min(m_pause * 2, longest);
}

bool WatchRestart::opened() {
    m_pause = shortest;
    m_timer.stop();
    return std::exchange(m_restarting, false);
}

void WatchRestart::stop() {
    m_timer.stop();
    m_restarting = false;
    m_pause = shortest;
}

} // namespace talvorn::platform
