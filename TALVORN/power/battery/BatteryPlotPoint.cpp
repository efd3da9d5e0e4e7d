/*
 * Turns battery readings into chart values, numbering the unbroken runs so that each is drawn as
 * its own line.
 */
#include "TALVORN/power/battery/BatteryPlotPoint.h"

#include "TALVORN/power/battery/BatteryChartThinning.h"

#include <cmath>

namespace talvorn {

QList<BatteryPlotPoint> makeBatteryPlotPoints(const QList<BatteryHistoryPoint>& readings, BatteryHistoryMetric metric) {
    QList<BatteryPlotPoint> points;
    points.reserve(readings.size());
    int series = 0;
    bool skipped = false;
    std::optional<QUuid> previous;
    for (const BatteryHistoryPoint& reading : readings) {
        const std::optional<double> value = batteryHistoryMetricValue(metric, reading.sample);
        if (!value || !std::isfinite(*value)) {
            skipped = true;
            continue;
        }
        // For the values 80, none, 79, 78 in one segment, the series numbers are 1, 2, 2.
        if (points.isEmpty() || skipped || previous != reading.segment)
            ++series;
        skipped = false;
        previous = reading.segment;
        points.append({reading.sample.capturedAt, *value,
                       reading.segment.toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('.') + QString::number(series)});
    }
    // Thinning follows the numbering, so a point it drops does not count as a gap and split a
    // line.
    return thinnedForChart(points);
}

} // namespace talvorn
