/*
 * Groups archive points into time buckets, with one bin for each source in a bucket, and answers a
 * chart view's questions about them. makeBins drops points that are out of range or have unusable
 * figures and merges the rest into bins sorted by time. visibleBins narrows that list to the
 * selected source, and selectedBin picks from what visibleBins returns. recordedSources asks
 * makeBins directly, so the selected source does not shorten its list. No bins are kept between
 * calls, so results that must agree need the same points, settings and now.
 */
#include "TALVORN/statistics/archive/StatisticsArchiveChart.h"

#include "platform/sensors/HardwareSnapshot.h"

#include <QLocale>
#include <QMap>
#include <QSet>
#include <QTimeZone>
#include <algorithm>
#include <cmath>

namespace talvorn {

namespace {

// The first double past the range of quint64. The largest quint64 itself has no exact double and
// would round up to this value, so the test against it must be a strict less-than.
constexpr double twoToThe64 = 18446744073709551616.0;

// The finite checks keep one NaN or infinity from spoiling a whole merged bin, and coverage above
// zero keeps the division in makeBins defined.
bool usable(const StatisticsAggregate& a) {
    return std::isfinite(a.mean) && std::isfinite(a.minimum) && std::isfinite(a.maximum) &&
           a.minimum <= a.mean && a.mean <= a.maximum && a.samples >= 1 &&
           a.samples <= StatisticsArchivePoint::mostSamples && std::isfinite(a.coveredSeconds) &&
           a.coveredSeconds > 0 && a.coveredSeconds <= StatisticsArchivePoint::mostCoveredSeconds;
}

std::optional<QString> sourceOf(const StatisticsArchivePoint& point, StatisticsArchiveMetric metric) {
    using M = StatisticsArchiveMetric;
    if (metric == M::receive || metric == M::send)
        return point.network;
    if (metric == M::read || metric == M::write)
        return point.disk;
    // The other metrics look their source up by metric name. A point without that entry yields no
    // source, and its values go into the system-wide bin.
    if (!point.hardwareSources)
        return std::nullopt;
    const auto found = point.hardwareSources->constFind(rawValue(metric));
    if (found == point.hardwareSources->cend())
        return std::nullopt;
    return *found;
}

qint64 floorDiv(qint64 value, qint64 divisor) {
    // Division in C++ rounds toward zero, which would put times just before 1970 into the bucket
    // after them. With a divisor of 300, -1 gives quotient 0 and remainder -1, so the result is
    // -1. The divisor must be positive.
    const qint64 quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

// The shortest decimal that reads back as the same double, whole numbers with ".0".
QString shortestSeconds(double seconds) {
    // 300 becomes "300.0" and 12.5 stays "12.5"; exponent forms, infinities and NaN get no suffix.
    // The text does not follow the user's locale.
    QString text = QString::number(seconds, 'g', QLocale::FloatingPointShortest);
    if (std::isfinite(seconds) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

} // namespace

qint64 StatisticsArchiveChart::binSeconds(int days) {
    if (days == 1)
        return 300;
    if (days == 7)
        return 1800;
    return 7200;
}

QList<StatisticsArchiveChartBin> StatisticsArchiveChart::makeBins(const QList<StatisticsArchivePoint>& points,
                                                                  StatisticsArchiveMetric metric, int days,
                                                                  const QDateTime& now) {
    const qint64 width = binSeconds(days);
    const QDateTime start = now.addSecs(-qint64(days) * 86'400);
    QMap<QString, StatisticsArchiveChartBin> bins;
    for (const StatisticsArchivePoint& point : points) {
        if (point.start < start || point.start > now)
            continue;
        const auto aggregate = point.metrics.constFind(rawValue(metric));
        if (aggregate == point.metrics.cend() || !usable(*aggregate))
            continue;
        const std::optional<QString> source = sourceOf(point, metric);
        // Buckets are aligned to the epoch and not to now, so a bin keeps its id as now moves, and
        // the first bin may begin before start. With a width of 300, second 1000 falls into bucket
        // 3 * 300 = 900, and without a source its id is "900.0:system".
        const qint64 bucket = floorDiv(point.start.toSecsSinceEpoch(), width) * width;
        const QString id =
            QString::number(bucket) + QStringLiteral(".0:") + source.value_or(QStringLiteral("system"));
        const StatisticsAggregate& a = *aggregate;
        auto found = bins.find(id);
        if (found == bins.end()) {
            bins.insert(id, StatisticsArchiveChartBin{
                                id, QDateTime::fromSecsSinceEpoch(bucket, QTimeZone::utc()), a.mean,
                                a.minimum, a.maximum, a.coveredSeconds, source, a.samples});
            continue;
        }
        StatisticsArchiveChartBin& bin = *found;
        const double covered = bin.seconds + a.coveredSeconds;
        // Running mean weighted by coverage, so a long point counts for more than a short one. A
        // mean of 10 over 60 s merged with 40 over 30 s gives 10 + 30 * 30 / 90 = 20. It needs the
        // old bin.seconds, which is updated only afterwards.
        bin.mean = bin.mean + (a.mean - bin.mean) * a.coveredSeconds / covered;
        bin.minimum = std::min(bin.minimum, a.minimum);
        bin.maximum = std::max(bin.maximum, a.maximum);
        bin.seconds = covered;
        bin.samples += a.samples;
    }
    QList<StatisticsArchiveChartBin> sorted = bins.values();
    // The map orders ids as text, where "1000.0" comes before "900.0", so the bins are sorted
    // again by time. The id settles the order of sources that share a bucket.
    std::sort(sorted.begin(), sorted.end(),
              [](const StatisticsArchiveChartBin& a, const StatisticsArchiveChartBin& b) {
                  if (a.time != b.time)
                      return a.time < b.time;
                  return a.id < b.id;
              });
    return sorted;
}

QList<StatisticsArchiveChartBin> StatisticsArchiveChart::visibleBins(const QDateTime& now) const {
    QList<StatisticsArchiveChartBin> bins = makeBins(points, metric, days, now);
    if (!selectedSource.isEmpty())
        bins.removeIf(
            [this](const StatisticsArchiveChartBin& bin) { return bin.sourceKey() != selectedSource; });
    return bins;
}

QList<StatisticsArchiveChartBin> StatisticsArchiveChart::recordedSources(const QDateTime& now) const {
    QList<StatisticsArchiveChartBin> sources;
    QSet<QString> seen;
    for (const StatisticsArchiveChartBin& bin : makeBins(points, metric, days, now)) {
        // The bins arrive in time order, so the one kept for each source is its earliest in the
        // range.
        if (seen.contains(bin.sourceKey()))
            continue;
        seen.insert(bin.sourceKey());
        sources.append(bin);
    }
    std::stable_sort(sources.begin(), sources.end(),
                     [](const StatisticsArchiveChartBin& a, const StatisticsArchiveChartBin& b) {
                         return a.sourceLabel() < b.sourceLabel();
                     });
    return sources;
}

std::optional<StatisticsArchiveChartBin> StatisticsArchiveChart::selectedBin(const QDateTime& now) const {
    const QList<StatisticsArchiveChartBin> bins = visibleBins(now);
    // A bin chosen by id takes precedence over the date. When that bin is no longer among the
    // visible ones the answer is nothing, with no fallback to the date.
    if (selectedInterval) {
        const auto found =
            std::find_if(bins.begin(), bins.end(), [this](const StatisticsArchiveChartBin& bin) {
                return bin.id == *selectedInterval;
            });
        if (found == bins.end())
            return std::nullopt;
        return *found;
    }
    if (!selectedDate || bins.isEmpty())
        return std::nullopt;
    const StatisticsArchiveChartBin* nearest = nullptr;
    qint64 distance = 0;
    for (const StatisticsArchiveChartBin& bin : bins) {
        const qint64 d = std::abs(bin.time.msecsTo(*selectedDate));
        // Distance is measured to the start of a bin, and on a tie the earlier one in the list
        // stays. With bins at 12:00 and 12:05, a date of 12:02:30 is 150000 ms from both and
        // selects 12:00.
        if (!nearest || d < distance) {
            nearest = &bin;
            distance = d;
        }
    }
    return *nearest;
}

QString StatisticsArchiveChart::formatValue(double value) const {
    using M = StatisticsArchiveMetric;
    const auto number = [value] {
        return QLocale().toString(value, 'f', 1);
    };
    switch (metric) {
    case M::receive:
    case M::send:
        return formatDataRate(value, units, bits);
    case M::read:
    case M::write:
        // The bits setting applies to network rates only; disk rates ignore it.
        return formatDataRate(value, units, false);
    case M::temperature:
        return platform::formatTemperature(value, fahrenheit);
    case M::systemPower:
        return number() + QStringLiteral(" W");
    case M::fan:
        return number() + QStringLiteral(" RPM");
    case M::gpuMemory:
        // Never cast a value an unsigned integer cannot hold.
        if (!(value >= 0 && value < twoToThe64))
            return QStringLiteral("Unavailable");
        return formatByteCount(quint64(value), units);
    case M::cpu:
    case M::memory:
    case M::battery:
    case M::gpu:
        return number() + QStringLiteral("%");
    }
    return number();
}

QString StatisticsArchiveChart::intervalCopyText(const StatisticsArchiveChartBin& bin) const {
    return QStringList{csvTimestamp(bin.time),
                       bin.sourceLabel(),
                       QStringLiteral("Mean: ") + formatValue(bin.mean),
                       QStringLiteral("Min: ") + formatValue(bin.minimum),
                       QStringLiteral("Max: ") + formatValue(bin.maximum),
                       QStringLiteral("Samples: ") + QString::number(bin.samples),
                       QStringLiteral("Coverage: ") + shortestSeconds(bin.seconds) + QStringLiteral(" s")}
        .join(QLatin1Char('\t'));
}

} // namespace talvorn
