/*
 * Keeps the last battery reading with the generation and uptime it was requested at, and serves it
 * again only while both still fit.
 */
#include "shared/BatteryReadCoordinator.h"

namespace talvorn {

BatteryReadCoordinator::BatteryReadCoordinator(std::function<BatterySnapshot()> read, std::function<double()> uptime)
    : m_read(std::move(read))
    , m_uptime(std::move(uptime)) {}

BatterySnapshot BatteryReadCoordinator::snapshot(double maxAge) {
    const double now = m_uptime();
    std::lock_guard guard(m_lock);
    if (maxAge > 0 && m_sample && m_sampleGeneration == m_generation.load() && now >= m_sampleUptime &&
        now - m_sampleUptime < maxAge)
        return *m_sample;
    // Taken before the read: an invalidation during the read leaves this reading uncached.
    const quint64 generation = m_generation.load();
    m_sample = m_read();
    m_sampleGeneration = generation;
    // The uptime from before the lock and the read, so time spent on either counts towards the
    // reading's age.
    m_sampleUptime = now;
    return *m_sample;
}

void BatteryReadCoordinator::invalidate() { m_generation.fetch_add(1); }

} // namespace talvorn
