/*
 * Advances a scene's phase from a timer and brings it to rest on the still phase. A start() while
 * the timer runs doesn't renew the rounds.
 */
#include "TALVORN/maintenance/onboarding/TourLoop.h"

#include <algorithm>

namespace talvorn {

TourLoop::TourLoop(int count, std::chrono::milliseconds interval, std::optional<int> still, QObject* parent)
    : QObject(parent)
    , m_count(std::max(1, count))
    , m_interval(interval)
    , m_still(still) {
    m_timer.setInterval(m_interval);
    connect(&m_timer, &QTimer::timeout, this, &TourLoop::tick);
}

void TourLoop::start(bool reduceMotion) {
    if (reduceMotion || m_timer.isActive())
        return;
    m_stepsLeft = rounds * m_count;
    m_timer.start();
}

void TourLoop::stop() { m_timer.stop(); }

void TourLoop::step() {
    m_phase = (m_phase + 1) % m_count;
    emit phaseChanged();
}

void TourLoop::tick() {
    // With 4 phases there are 3 × 4 = 12 ticks: eleven step, and the twelfth stops the timer and
    // jumps to the still phase.
    if (--m_stepsLeft > 0) {
        step();
        return;
    }
    m_timer.stop();
    m_phase = still();
    emit phaseChanged();
}

} // namespace talvorn
