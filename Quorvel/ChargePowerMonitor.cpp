/*
 * Numbers each sleep or wake event and passes it to the fans, then to charging. A sleep is
 * acknowledged only after both willSleep() calls have returned. The handler captures this, so the
 * monitor must outlive event delivery.
 */
#include "Quorvel/ChargePowerMonitor.h"

#include "Quorvel/ChargeDaemon.h"
#include "Quorvel/FanDaemon.h"

namespace quorvel {

ChargePowerMonitor::ChargePowerMonitor(ChargeDaemon& charge, FanDaemon& fans)
    : m_charge(charge)
    , m_fans(fans) {}

bool ChargePowerMonitor::start(SleepWakeEvents& events) {
    return events.start([this](SleepWakeEvents::Kind kind, std::function<void()> acknowledge) {
        const std::uint64_t sequence = ++m_sequence;
        if (kind == SleepWakeEvents::Kind::willSleep) {
            m_fans.willSleep(sequence);
            m_charge.willSleep(sequence);
            acknowledge();
            return;
        }
        m_fans.didWake(sequence);
        m_charge.didWake(sequence);
    });
}

} // namespace quorvel
