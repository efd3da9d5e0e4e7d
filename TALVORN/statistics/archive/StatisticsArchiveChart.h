#pragma once

#include "TALVORN/kit/ExportFormatting.h"
#include "TALVORN/statistics/archive/StatisticsArchiveChartBin.h"
#include "TALVORN/statistics/archive/StatisticsArchiveMetric.h"
#include "TALVORN/statistics/archive/StatisticsArchivePoint.h"

#include <QList>

namespace talvorn {

// The non-visual half of the saved-history chart: archive points binned by the range's width (5
// minutes for a day, 30 for a week, 2 hours otherwise), each source kept apart, the sources present,
// the chosen source's bins, the selected bin, values in the metric's unit and the line copied for a
// bin. Pure functions of the inputs, the selection and the time given.
struct StatisticsArchiveChart {
    QList<StatisticsArchivePoint> points;
    StatisticsArchiveMetric metric = StatisticsArchiveMetric::cpu;
    int days = 1;
    ByteUnitBase units = ByteUnitBase::binary;
    bool bits = false;
    bool fahrenheit = false;
    // The view's selection: the chosen source's key (empty for all), the date under the pointer and
    // the bin chosen in the table.
    QString selectedSource;
    std::optional<QDateTime> selectedDate;
    std::optional<QString> selectedInterval;

    static qint64 binSeconds(int days);
    static QList<StatisticsArchiveChartBin> makeBins(const QList<StatisticsArchivePoint>& points,
                                                     StatisticsArchiveMetric metric, int days,
                                                     const QDateTime& now);

    QList<StatisticsArchiveChartBin> visibleBins(const QDateTime& now) const;
    // One bin of each source, by source label.
    QList<StatisticsArchiveChartBin> recordedSources(const QDateTime& now) const;
    std::optional<StatisticsArchiveChartBin> selectedBin(const QDateTime& now) const;
    QString formatValue(double value) const;
    // Seven tab-separated fields: time, source, mean, minimum, maximum, samples, coverage.
    QString intervalCopyText(const StatisticsArchiveChartBin& bin) const;
};

} // namespace talvorn
