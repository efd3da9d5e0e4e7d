#pragma once

#include "TALVORN/statistics/core/StatisticsSampling.h"

namespace talvorn {

namespace platform {
class PowerEvents;
} // namespace platform

// Sleep, wake and clock changes from the power events facility (logind's PrepareForSleep and a
// cancel-on-set timer). The facility keeps one handler, so the monitor needs an instance of its own.
// Volume changes are not watched yet: the volume list refreshes on its own schedule. Main thread.
class StatisticsLifecycleMonitor final : public StatisticsLifecycleMonitoring {
public:
    explicit StatisticsLifecycleMonitor(platform::PowerEvents& events);
    ~StatisticsLifecycleMonitor() override;

    void setHandler(std::function<void(Event)> handler) override;
    void start() override;
    void stop() override;

private:
    platform::PowerEvents& m_events;
    std::function<void(Event)> m_handler;
};

} // namespace talvorn
