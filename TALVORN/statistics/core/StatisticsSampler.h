#pragma once

#include "TALVORN/statistics/core/StatisticsSampling.h"
#include "platform/sensors/HardwareSampler.h"

#include <QThreadPool>
#include <memory>
#include <mutex>

namespace talvorn {

// The raw samples of the system under a root folder: processor ticks from /proc/stat, the battery
// from /sys/class/power_supply, the mounted volumes when storage is asked for, and the hardware
// readings through the hardware sampler when the scope asks for them. Reads run one at a time on a
// serial executor of its own; the hardware sampler's caches live there.
class StatisticsSampler final : public StatisticsSampling {
public:
    StatisticsSampler(QString root, platform::HardwareSampler hardware);
    ~StatisticsSampler() override;

    QFuture<std::optional<RawStatisticsSample>> sample(bool storage, StatisticsScope scope,
                                                      platform::HardwarePreferences hardware,
                                                      std::shared_ptr<std::atomic_bool> cancelled) override;

    // The tick counters of each processor in `<root>/proc/stat`; none when unreadable.
    static std::optional<QList<CPUTicks>> readTicks(const QString& root);

private:
    RawStatisticsSample read(bool storage, StatisticsScope scope, const platform::HardwarePreferences& hardware,
                             const std::atomic_bool& cancelled);

    QString m_root;
    // Touched only on the executor's one thread.
    platform::HardwareSampler m_hardware;
    std::optional<QList<VolumeMetrics>> m_volumes;
    std::optional<QDateTime> m_volumesCapturedAt;
    QThreadPool m_executor;
};

} // namespace talvorn
