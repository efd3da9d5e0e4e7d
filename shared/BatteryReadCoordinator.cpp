#include "shared/BatteryReadCoordinator.h"

namespace talvorn {

BatteryReadCoordinator::BatteryReadCoordinator(std::function<BatterySnapshot()> read, std::function<double()> uptime)
    : m_read(std::move(read))
    , m_uptime(std::move(uptime)) {}

BatterySnapshot BatteryReadCoordinator::snapshot(double maxAge) {
    const double now = m_uptime();
    std::lock_guard guard(m_lock);
    if (maxAge > 0 && m_sample && now >= m_sampleUptime && now - m_sampleUptime < maxAge)
        return *m_sample;
    m_sample = m_read();
    m_sampleUptime = now;
    return *m_sample;
}

void BatteryReadCoordinator::invalidate() {
    std::lock_guard guard(m_lock);
    m_sample.reset();
}

} // namespace talvorn
