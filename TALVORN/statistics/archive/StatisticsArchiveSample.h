#pragma once

#include "TALVORN/statistics/archive/StatisticsArchiveMetric.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <array>
#include <optional>

namespace talvorn {

struct StatisticsSnapshot;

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

    // Used memory as a share of physical memory in percent, the byte counts summed without wrapping.
    static std::optional<double> memoryPercent(quint64 physical, quint64 app, quint64 wired,
                                               quint64 compressed);
};

} // namespace talvorn
