#pragma once

#include "TALVORN/statistics/core/StatisticsSampling.h"

namespace talvorn {

namespace platform {
class MountChanges;
class PowerEvents;
} // namespace platform

// Sleep, wake and clock changes from the power events facility (logind's PrepareForSleep and a
// cancel-on-set timer that tells a real step of the wall clock only, never a resume), and volume
// changes from the mount table when one is given. The facility keeps one handler, so the monitor
// needs an instance of its own. Main thread.
class StatisticsLifecycleMonitor final : public StatisticsLifecycleMonitoring {
public:
    // `mounts` may be null: volumes then refresh on their own schedule only.
    explicit StatisticsLifecycleMonitor(platform::PowerEvents& events,
                                        platform::MountChanges* mounts = nullptr);
    ~StatisticsLifecycleMonitor() override;

    void setHandler(std::function<void(Event)> handler) override;
    void start() override;
    void stop() override;

private:
    platform::PowerEvents& m_events;
    platform::MountChanges* m_mounts;
    std::function<void(Event)> m_handler;
};

} // namespace talvorn
