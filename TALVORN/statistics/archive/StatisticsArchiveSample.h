#pragma once

#include "TALVORN/statistics/archive/StatisticsArchiveMetric.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <array>
#include <optional>

namespace talvorn {

struct StatisticsSnapshot;

namespace platform {
struct FanReading;
struct SensorReading;
struct SensorSnapshot;
} // namespace platform

// What the archive takes from one statistics sample: a value per metric in the metric's unit (missing
// where the sample has no reading) and the labels of the sources that gave them.
struct StatisticsArchiveSample {
    // Sensor readings older than this, against the sample's capture time, are not used.
    static constexpr qint64 oldestSensorSeconds = 15;

    QDateTime capturedAt;
    std::array<std::optional<double>, statisticsArchiveMetricCount> values{};
    std::optional<QString> network;
    std::optional<QString> disk;
    // Only the entries whose reading exists, even when the reading has no value.
    QMap<QString, QString> hardwareSources;

    std::optional<double>& operator[](StatisticsArchiveMetric metric) { return values[std::size_t(metric)]; }
    const std::optional<double>& operator[](StatisticsArchiveMetric metric) const {
        return values[std::size_t(metric)];
    }

    // `diskID` is the disk chosen for disk activity, none when none is chosen.
    static StatisticsArchiveSample from(const StatisticsSnapshot& snapshot,
                                        const std::optional<QString>& diskID);

    // The source labels archives and exports give a sensor or fan: the hardware monitor's chip and label
    // ("hwmon:CPU package"), or the fan's place ("hwmon:Fan 1").
    static QString sensorSource(const platform::SensorReading& reading);
    static QString fanSource(const platform::FanReading& fan);
    // The reading that stands for the machine's power draw, none when no chip reports watts.
    static const platform::SensorReading* systemPowerReading(const platform::SensorSnapshot& sensors);

    // Used memory as a share of physical memory in percent, the byte counts summed without wrapping.
    static std::optional<double> memoryPercent(quint64 physical, quint64 app, quint64 wired,
                                               quint64 compressed);
};

} // namespace talvorn
