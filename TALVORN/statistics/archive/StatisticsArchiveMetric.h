#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace talvorn {

// The twelve measures the long-term archive keeps. The raw value is the title users read and the key a
// saved point stores the measure under.
enum class StatisticsArchiveMetric {
    cpu,
    memory,
    receive,
    send,
    read,
    write,
    battery,
    gpu,
    temperature,
    systemPower,
    fan,
    gpuMemory,
};

inline constexpr int statisticsArchiveMetricCount = 12;

struct StatisticsArchiveMetricRange {
    double lower = 0;
    double upper = 0;
};

const QString& rawValue(StatisticsArchiveMetric metric);
// Exact, case-sensitive match of a raw value.
std::optional<StatisticsArchiveMetric> statisticsArchiveMetric(const QString& raw);
const QList<StatisticsArchiveMetric>& allStatisticsArchiveMetrics();
// Both ends included; a value beyond it, or not finite, is never archived.
StatisticsArchiveMetricRange acceptedRange(StatisticsArchiveMetric metric);
bool isAccepted(StatisticsArchiveMetric metric, double value);
// The four byte rates, which displays format as data rates.
bool isRate(StatisticsArchiveMetric metric);
// The unit column of the comma-separated export ("percent", "bytes_per_second" …).
QString exportUnit(StatisticsArchiveMetric metric);

} // namespace talvorn
