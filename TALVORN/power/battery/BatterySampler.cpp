/*
 * Queues each battery read on a pool with a single thread, so overlapping calls run one after
 * another without blocking the caller.
 */
#include "TALVORN/power/battery/BatterySampler.h"

#include "shared/BatteryReadCoordinator.h"

#include <QtConcurrent/QtConcurrentRun>

namespace talvorn {

BatterySampler::BatterySampler(std::shared_ptr<BatteryReadCoordinator> readings)
    : m_readings(std::move(readings)) {
    m_executor.setMaxThreadCount(1);
}

BatterySampler::~BatterySampler() { m_executor.waitForDone(); }

QFuture<BatterySnapshot> BatterySampler::snapshot() {
    // The lambda holds its own shared pointer, which keeps the coordinator alive until the read
    // ends.
    return QtConcurrent::run(&m_executor, [readings = m_readings] { return readings->snapshot(maximumAge); });
}

} // namespace talvorn
