#pragma once

#include "TALVORN/statistics/core/DiskActivity.h"
#include "TALVORN/vocabulary/CPUTicks.h"
#include "TALVORN/statistics/core/SystemStatistics.h"
#include "TALVORN/statistics/core/VolumeMetrics.h"
#include "platform/sensors/HardwareSnapshot.h"
#include "shared/BatterySnapshot.h"

#include <QDateTime>
#include <QList>
#include <optional>

namespace talvorn {

// One read of the system as the sampler takes it; `uptime` is the monotonic clock every rate and gap is
// measured on.
struct RawStatisticsSample {
    QDateTime capturedAt;
    double uptime = 0;
    std::optional<QList<CPUTicks>> cpu;
    std::optional<platform::MemoryMetrics> memory;
    // Absent when unreadable; empty when read and none is up.
    std::optional<QList<platform::NetworkCounter>> interfaces;
    std::optional<QString> primaryInterface;
    std::optional<QList<VolumeMetrics>> volumes;
    std::optional<QDateTime> volumesCapturedAt;
    BatterySnapshot battery;
    std::optional<SystemStatistics> system;
    std::optional<platform::HardwareSnapshot> hardware;
    std::optional<DiskActivitySample> diskActivity;
};

// Which optional parts a read must include.
struct StatisticsScope {
    bool hardware = false;
    bool storage = false;
    friend bool operator==(const StatisticsScope&, const StatisticsScope&) = default;
};

} // namespace talvorn
