#pragma once

#include "TALVORN/statistics/core/StatisticsSampling.h"
#include "platform/sensors/HardwareSampler.h"
#include "platform/sysstats/StatisticsReads.h"

#include <QObject>
#include <QThread>
#include <functional>
#include <memory>

namespace talvorn {

// The raw samples of the system: processor ticks, memory, interfaces, the primary interface and the
// kernel's verdicts through the statistics reads, the battery through the shared battery reading,
// the mounted volumes (at most every volumeInterval seconds unless a storage read is forced) and the
// hardware readings when the scope asks for them. Reads run one at a time on a thread of its own, so a
// slow read holds no shared pool; the caches and the hardware sampler's live there.
class StatisticsSampler final : public StatisticsSampling {
public:
    static constexpr double volumeInterval = 30;
    static constexpr double informationInterval = 600;
    // The longest span over which the application's own processor share is still measured.
    static constexpr double ownUsageSpan = 15;
    // Seconds on the monotonic clock.
    using Uptime = std::function<double()>;

    // A battery reading, safe to call from the sampler's thread.
    using BatteryRead = std::function<BatterySnapshot()>;

    StatisticsSampler(BatteryRead battery, std::unique_ptr<platform::StatisticsReads> reads,
                      platform::HardwareSampler hardware, Uptime uptime = {});
    ~StatisticsSampler() override;

    QFuture<std::optional<RawStatisticsSample>> sample(bool storage, StatisticsScope scope,
                                                       platform::HardwarePreferences hardware,
                                                       std::shared_ptr<std::atomic_bool> cancelled) override;

private:
    RawStatisticsSample read(bool force, StatisticsScope scope, const platform::HardwarePreferences& hardware,
                             const std::atomic_bool& cancelled);

    BatteryRead m_battery;
    std::unique_ptr<platform::StatisticsReads> m_reads;
    Uptime m_uptime;
    // Touched only on the sampler's thread.
    platform::HardwareSampler m_hardware;
    std::optional<QList<VolumeMetrics>> m_volumes;
    std::optional<QDateTime> m_volumesCapturedAt;
    std::optional<double> m_lastStorageUptime;
    std::optional<platform::SystemInformation> m_information;
    std::optional<double> m_informationUptime;
    std::optional<platform::OwnUsage> m_previousOwnUsage;
    std::optional<double> m_previousOwnTicks;
    std::optional<double> m_previousOwnUptime;
    // The reads run on this thread, queued to the worker that lives there from the first read on.
    // Both are touched only on the thread that made the sampler.
    QThread m_thread;
    QObject m_worker;
    bool m_started = false;
};

} // namespace talvorn
