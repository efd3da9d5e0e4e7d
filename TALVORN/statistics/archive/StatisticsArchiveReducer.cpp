/*
 * Turns a stream of samples into closed five-minute points, keeping one open point and an anchor,
 * the date and uptime of the previous sample. Each fold() measures the sample against the anchor,
 * closes the open point if the stream broke or the sources changed, then spreads the span between
 * the two samples over the intervals it touches. Samples must therefore arrive in capture order.
 * Points leave through usable(), which strips or drops what the archive would refuse, and close()
 * ends the stream by clearing both the point and the anchor.
 */
#include "TALVORN/statistics/archive/StatisticsArchiveReducer.h"

#include <QTimeZone>
#include <algorithm>
#include <cmath>

namespace talvorn {

namespace {

// C++ division truncates toward zero, which would put a time before 1970 in the interval after it.
// With a divisor of 300000, -1 gives quotient 0 and is corrected to -1, so its interval starts at
// -300000. The divisor must be positive.
qint64 floorDiv(qint64 value, qint64 divisor) {
    const qint64 quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

// Metrics count separately because missing values are skipped, so the first one to reach the limit
// closes the point for the others too.
bool reachedMostSamples(const StatisticsArchivePoint& point) {
    return std::any_of(point.metrics.cbegin(), point.metrics.cend(),
                       [](const StatisticsAggregate& aggregate) {
                           return aggregate.samples >= StatisticsArchivePoint::mostSamples;
                       });
}

// Uptime differences beyond this are no stream the reducer folds, whatever the caller's limit.
constexpr double longestStreamGap = 86'400.0 * 365;

} // namespace

std::optional<StatisticsArchivePoint>
StatisticsArchiveReducer::usable(std::optional<StatisticsArchivePoint> point) {
    if (!point)
        return std::nullopt;
    // The folding above keeps every aggregate valid; this is the last line before a point can reach a
    // save, where one bad point would refuse the whole archive.
    point->metrics.removeIf(
        [](const auto& entry) { return !StatisticsArchivePoint::isValid(entry.key(), entry.value()); });
    // A point opened by a sample without accepted values ends up here with no metrics and is
    // dropped.
    if (point->metrics.isEmpty() || !point->isValid())
        return std::nullopt;
    return point;
}

std::optional<StatisticsArchivePoint> StatisticsArchiveReducer::close() {
    auto taken = usable(std::exchange(m_current, std::nullopt));
    // Without an anchor the next fold() cannot be continuous, so the time between close() and that
    // sample is not counted.
    m_lastDate.reset();
    m_lastUptime.reset();
    return taken;
}

// Overwrites m_current, so the caller must have taken the old point out first.
void StatisticsArchiveReducer::openPoint(const QDateTime& start, const StatisticsArchiveSample& sample) {
    StatisticsArchivePoint point;
    point.id = QUuid::createUuid();
    point.start = start;
    point.network = sample.network;
    point.disk = sample.disk;
    if (!sample.hardwareSources.isEmpty())
        point.hardwareSources = sample.hardwareSources;
    m_current = std::move(point);
}

QList<StatisticsArchivePoint> StatisticsArchiveReducer::fold(const StatisticsSnapshot& snapshot,
                                                             const std::optional<QString>& diskID,
                                                             double uptime, double maxGap) {
    return fold(StatisticsArchiveSample::from(snapshot, diskID), uptime, maxGap);
}

QList<StatisticsArchivePoint> StatisticsArchiveReducer::fold(const StatisticsArchiveSample& sample,
                                                             double uptime, double maxGap) {
    QList<StatisticsArchivePoint> closed;
    const auto append = [&closed](std::optional<StatisticsArchivePoint> point) {
        if (auto kept = usable(std::move(point)))
            closed.append(std::move(*kept));
    };

    const bool measurable = sample.capturedAt.isValid() && std::isfinite(uptime);
    // The span is measured twice: d on uptime, c on the wall clock. If uptime moved 10 s and the
    // clock 10.4 s, they differ by 0.4 s and the stream goes on; a clock that moved 12 s breaks
    // it.
    const double d = m_lastUptime && measurable ? uptime - *m_lastUptime : 0;
    const double c = m_lastDate && measurable ? double(m_lastDate->msecsTo(sample.capturedAt)) / 1000.0 : 0;
    const bool continuous = m_lastUptime && measurable && d > 0 && d <= maxGap && d <= longestStreamGap &&
                            std::fabs(d - c) < clockTolerance;
    if (!continuous) {
        append(close());
        // A measurable sample becomes the new anchor but adds no values, as the time before it is
        // unknown. An unmeasurable one leaves no anchor, so the sample after it folds nothing
        // either.
        if (measurable) {
            m_lastDate = sample.capturedAt;
            m_lastUptime = uptime;
        }
        return closed;
    }

    if (m_current) {
        // An absent source map compares as an empty one, matching how openPoint() stores a sample
        // without hardware sources.
        const QMap<QString, QString> sources = m_current->hardwareSources.value_or(QMap<QString, QString>{});
        if (m_current->network != sample.network || m_current->disk != sample.disk ||
            sources != sample.hardwareSources)
            append(std::exchange(m_current, std::nullopt));
    }

    const qint64 end = sample.capturedAt.toMSecsSinceEpoch();
    // Placed on the wall clock ending at the sample, but never before the previous sample: when the wall
    // clock ran slower than uptime, those milliseconds were already folded.
    const qint64 begin = std::max(end - qint64(std::llround(d * 1000.0)), m_lastDate->toMSecsSinceEpoch());
    // Cuts the span at interval boundaries. A span from 290 s to 310 s puts 10 s in the interval
    // starting at 0 and 10 s in the one starting at 300, each counting as one sample.
    for (qint64 s = begin; s < end;) {
        const qint64 b = floorDiv(s, intervalMilliseconds) * intervalMilliseconds;
        const qint64 e = b + intervalMilliseconds;
        const qint64 u = std::min(e, end);
        if (u <= s)
            break;
        const double w = double(u - s) / 1000.0;
        const QDateTime start = QDateTime::fromMSecsSinceEpoch(b, QTimeZone::utc());
        if (!m_current || m_current->start != start || reachedMostSamples(*m_current)) {
            if (m_current)
                append(std::exchange(m_current, std::nullopt));
            openPoint(start, sample);
        }
        for (const StatisticsArchiveMetric metric : allStatisticsArchiveMetrics()) {
            const std::optional<double>& value = sample[metric];
            if (!value || !isAccepted(metric, *value))
                continue;
            const double v = *value;
            const QString& key = rawValue(metric);
            auto it = m_current->metrics.find(key);
            if (it == m_current->metrics.end()) {
                m_current->metrics.insert(key, StatisticsAggregate{v, v, v, 1, w});
                continue;
            }
            StatisticsAggregate& a = *it;
            // The new total is needed before the mean moves. A mean of 20 over 10 s, then 50 for 5
            // s, gives 20 + 30 * 5 / 15 = 30.
            const double covered = a.coveredSeconds + w;
            a.minimum = std::min(v, a.minimum);
            a.maximum = a.maximum <= v ? v : a.maximum;
            // Rounding can step a hair outside the values folded in; the mean is a weighted average of them.
            a.mean = std::clamp(a.mean + (v - a.mean) * w / covered, a.minimum, a.maximum);
            a.samples += 1;
            a.coveredSeconds = covered;
        }
        s = u;
    }

    // The anchor advances even when no value was accepted, so the next sample does not stretch
    // back over this span.
    m_lastDate = sample.capturedAt;
    m_lastUptime = uptime;
    return closed;
}

} // namespace talvorn
