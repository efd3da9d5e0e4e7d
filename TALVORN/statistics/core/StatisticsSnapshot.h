#pragma once

#include "TALVORN/statistics/core/DiskActivity.h"
#include "TALVORN/vocabulary/CPULoad.h"
#include "TALVORN/statistics/core/SystemStatistics.h"
#include "TALVORN/statistics/core/VolumeMetrics.h"
#include "platform/sensors/HardwareSnapshot.h"
#include "shared/BatterySnapshot.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <optional>

namespace talvorn {

// Bytes per second.
struct NetworkRate {
    double received = 0;
    double sent = 0;
    friend bool operator==(const NetworkRate&, const NetworkRate&) = default;
};

// The reduced statistics at one moment, as the pages, menu-bar values, alerts and archive read them.
struct StatisticsSnapshot {
    QDateTime capturedAt;
    // Load since the previous sample; absent on the first sample after a reset or gap.
    std::optional<CPULoad> cpu;
    std::optional<platform::MemoryMetrics> memory;
    QList<platform::NetworkCounter> interfaces;
    // The preferred interface's counter, else the primary one's.
    std::optional<platform::NetworkCounter> interface;
    // The chosen interface's rate since the previous sample.
    std::optional<NetworkRate> network;
    std::optional<QList<VolumeMetrics>> volumes;
    std::optional<QDateTime> volumesCapturedAt;
    // The sample carried a processor tick list (true while `cpu` still waits for a second sample).
    bool cpuAvailable = false;
    // The sample carried an interface list, even an empty one.
    bool networkAvailable = false;
    std::optional<SystemStatistics> system;
    std::optional<BatterySnapshot> battery;
    // Every interface's rate that could be measured, by the counter's id.
    QHash<QString, NetworkRate> interfaceRates;
    std::optional<platform::HardwareSnapshot> hardware;
    // Each physical disk's transfer rates since the previous sample.
    std::optional<DiskActivitySnapshot> diskActivity;

    // Whether any reading at all is present.
    bool hasReadings() const;
};

} // namespace talvorn
