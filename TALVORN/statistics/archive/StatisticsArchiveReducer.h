#pragma once

#include "TALVORN/statistics/archive/StatisticsArchivePoint.h"
#include "TALVORN/statistics/archive/StatisticsArchiveSample.h"

#include <QList>
#include <optional>

namespace talvorn {

struct StatisticsSnapshot;

// Folds the statistics samples into five-minute points: each sample describes the time since the
// previous one, measured on uptime and placed on the wall clock so that it ends at the sample, spread
// over the UTC five-minute intervals it touches, every value weighed with the seconds it covers. A point
// closes when time moves into the next interval, the sources change, or the stream breaks (a gap longer
// than the caller's limit, uptime standing still or going back, the wall clock moving a second or more
// differently from uptime).
//
// Every point it hands out passes the archive's validity test: no wall-clock millisecond is folded twice
// (a clock that jitters against uptime would otherwise cover more than the interval), and a point that
// has folded the most segments a point may hold closes and the interval continues in a new point.
// Plain value; main thread.
class StatisticsArchiveReducer final {
public:
    static constexpr qint64 intervalMilliseconds = 300'000;
    static constexpr double clockTolerance = 1.0;

    const std::optional<StatisticsArchivePoint>& current() const { return m_current; }
    const std::optional<QDateTime>& lastDate() const { return m_lastDate; }
    const std::optional<double>& lastUptime() const { return m_lastUptime; }

    // The points this sample closed, oldest first.
    QList<StatisticsArchivePoint> fold(const StatisticsSnapshot& snapshot,
                                       const std::optional<QString>& diskID, double uptime, double maxGap);
    QList<StatisticsArchivePoint> fold(const StatisticsArchiveSample& sample, double uptime, double maxGap);
    // The open point when it holds a metric; the next sample only re-arms the reducer.
    std::optional<StatisticsArchivePoint> close();

private:
    void openPoint(const QDateTime& start, const StatisticsArchiveSample& sample);
    static std::optional<StatisticsArchivePoint> usable(std::optional<StatisticsArchivePoint> point);

    std::optional<StatisticsArchivePoint> m_current;
    std::optional<QDateTime> m_lastDate;
    std::optional<double> m_lastUptime;
};

} // namespace talvorn
