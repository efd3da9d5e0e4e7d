#pragma once

#include "TALVORN/statistics/core/RawStatisticsSample.h"
#include "platform/sensors/HardwarePreferences.h"

#include <QFuture>
#include <atomic>
#include <memory>
#include <optional>

namespace talvorn {

// The raw-sample source. `sample` runs on the sampler's own serial executor and finishes on any thread;
// the caller resumes on its own. A read that sees `cancelled` set stops early and may answer none.
class StatisticsSampling {
public:
    virtual ~StatisticsSampling() = default;

    virtual QFuture<std::optional<RawStatisticsSample>> sample(bool storage, StatisticsScope scope,
                                                              platform::HardwarePreferences hardware,
                                                              std::shared_ptr<std::atomic_bool> cancelled) = 0;
};

// The system events that invalidate what was sampled. Main thread; events arrive on it.
class StatisticsLifecycleMonitoring {
public:
    enum class Event { sleep, wake, volumesChanged, clockChanged };

    virtual ~StatisticsLifecycleMonitoring() = default;
    virtual void setHandler(std::function<void(Event)> handler) = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
};

} // namespace talvorn
