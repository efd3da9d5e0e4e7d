#pragma once

#include "TALVORN/statistics/core/CPULoad.h"
#include "TALVORN/statistics/core/SystemStatistics.h"
#include "TALVORN/statistics/core/VolumeMetrics.h"
#include "platform/sensors/HardwareSnapshot.h"
#include "shared/BatterySnapshot.h"

#include <QDateTime>
#include <QList>
#include <optional>

namespace talvorn {

// The reduced statistics at one moment, as the pages, menu-bar values, alerts and archive read them.
struct StatisticsSnapshot {
    QDateTime capturedAt;
    // Load since the previous sample; absent on the first sample after a reset or gap.
    std::optional<CPULoad> cpu;
    std::optional<QList<VolumeMetrics>> volumes;
    std::optional<QDateTime> volumesCapturedAt;
    // The sample carried a processor tick list (true while `cpu` still waits for a second sample).
    bool cpuAvailable = false;
    std::optional<SystemStatistics> system;
    std::optional<BatterySnapshot> battery;
    std::optional<platform::HardwareSnapshot> hardware;

    // Whether any reading at all is present.
    bool hasReadings() const;
};

} // namespace talvorn
