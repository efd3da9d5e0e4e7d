/*
 * Holds one table that ties each archive metric to its key, accepted range and export unit, and
 * answers every lookup from it. Lookups by metric index the table directly, while lookups by key
 * search it row by row. The table is constant, and the lists derived from it are built on first
 * use and then shared.
 */
#include "TALVORN/statistics/archive/StatisticsArchiveMetric.h"

#include <array>
#include <cmath>

namespace talvorn {

namespace {

// A double holds this power of two exactly, whereas the largest unsigned 64-bit integer, one less,
// would round up to it.
constexpr double twoToThe64 = 18446744073709551616.0;

struct MetricRow {
    StatisticsArchiveMetric metric;
    const char* raw;
    double lower;
    double upper;
    const char* unit;
};

// Rows must stand in the order of the enum, because rowOf uses the enum value as the index. A new
// measure needs its enum entry, its row at the same position and a higher
// statisticsArchiveMetricCount.
constexpr MetricRow metricRows[] = {
    {StatisticsArchiveMetric::cpu, "CPU", 0, 100, "percent"},
    {StatisticsArchiveMetric::memory, "Memory", 0, 100, "percent"},
    {StatisticsArchiveMetric::receive, "Network Receive", 0, twoToThe64, "bytes_per_second"},
    {StatisticsArchiveMetric::send, "Network Send", 0, twoToThe64, "bytes_per_second"},
    {StatisticsArchiveMetric::read, "Disk Read", 0, twoToThe64, "bytes_per_second"},
    {StatisticsArchiveMetric::write, "Disk Write", 0, twoToThe64, "bytes_per_second"},
    {StatisticsArchiveMetric::battery, "Battery", 0, 100, "percent"},
    {StatisticsArchiveMetric::gpu, "GPU", 0, 100, "percent"},
    {StatisticsArchiveMetric::temperature, "Sensor Temperature", -20, 150, "celsius"},
    {StatisticsArchiveMetric::systemPower, "System Power", 0, 2000, "watts"},
    {StatisticsArchiveMetric::fan, "Fan Speed", 0, 30000, "rpm"},
    {StatisticsArchiveMetric::gpuMemory, "GPU Memory", 0, twoToThe64, "bytes"},
};

// There is no bounds check, so the value must be one of the declared enumerators.
const MetricRow& rowOf(StatisticsArchiveMetric metric) {
    return metricRows[static_cast<int>(metric)];
}

} // namespace

// The reference points into a static array, so callers may keep it without copying.
const QString& rawValue(StatisticsArchiveMetric metric) {
    // Built once: the reducer asks for every metric's key on every sample.
    static const std::array<QString, statisticsArchiveMetricCount> raws = [] {
        std::array<QString, statisticsArchiveMetricCount> texts;
        for (const MetricRow& row : metricRows)
            texts[std::size_t(row.metric)] = QString::fromLatin1(row.raw);
        return texts;
    }();
    return raws[std::size_t(metric)];
}

// No match gives nullopt, which the export takes as a row to skip and the validity test as a
// reason to refuse the point.
std::optional<StatisticsArchiveMetric> statisticsArchiveMetric(const QString& raw) {
    for (const MetricRow& row : metricRows) {
        if (raw == QLatin1String(row.raw))
            return row.metric;
    }
    return std::nullopt;
}

const QList<StatisticsArchiveMetric>& allStatisticsArchiveMetrics() {
    static const QList<StatisticsArchiveMetric> all = [] {
        QList<StatisticsArchiveMetric> metrics;
        for (const MetricRow& row : metricRows)
            metrics.append(row.metric);
        return metrics;
    }();
    return all;
}

StatisticsArchiveMetricRange acceptedRange(StatisticsArchiveMetric metric) {
    return {rowOf(metric).lower, rowOf(metric).upper};
}

// Both ends count as inside: a temperature of -20 or 150 passes, 150.1 does not.
bool isAccepted(StatisticsArchiveMetric metric, double value) {
    return std::isfinite(value) && value >= rowOf(metric).lower && value <= rowOf(metric).upper;
}

// GPU memory shares the range of the rates but is an amount in bytes, so it is left out.
bool isRate(StatisticsArchiveMetric metric) {
    return metric == StatisticsArchiveMetric::receive || metric == StatisticsArchiveMetric::send ||
           metric == StatisticsArchiveMetric::read || metric == StatisticsArchiveMetric::write;
}

QString exportUnit(StatisticsArchiveMetric metric) {
    return QString::fromLatin1(rowOf(metric).unit);
}

} // namespace talvorn
