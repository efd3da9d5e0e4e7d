#pragma once

#include "Quorvel/SleepWakeEvents.h"

#include <cstdint>

namespace quorvel {

class ChargeDaemon;
class FanDaemon;

// Hands fans, then charging back to the system before every sleep and again after every wake, and lets
// the sleep go on only after both. Events are numbered from 1 so an older event never undoes a newer one.
class ChargePowerMonitor final {
public:
    ChargePowerMonitor(ChargeDaemon& charge, FanDaemon& fans);

    // False when the announcements cannot be received; the caller then degrades both actors.
    bool start(SleepWakeEvents& events);
    std::uint64_t sequence() const { return m_sequence; }

private:
    ChargeDaemon& m_charge;
    FanDaemon& m_fans;
    std::uint64_t m_sequence = 0;
};

} // namespace quorvel
