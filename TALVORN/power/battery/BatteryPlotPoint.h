#pragma once

#include "TALVORN/power/battery/BatteryHistoryMetric.h"
#include "TALVORN/power/battery/BatteryHistoryPoint.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace talvorn {

// One value the battery history chart draws; points of one `series` are joined by a line.
struct BatteryPlotPoint {
    QDateTime id;
    double value = 0;
    QString series;

    friend bool operator==(const BatteryPlotPoint&, const BatteryPlotPoint&) = default;
};

// The chart's points of the readings: a reading without a finite value is left out, and a new line
// begins at the first value, after every left-out reading and at every new observation segment, so a
// line never bridges a gap or joins two segments. Thinned like every battery chart to about 1,000.
QList<BatteryPlotPoint> makeBatteryPlotPoints(const QList<BatteryHistoryPoint>& readings, BatteryHistoryMetric metric);

} // namespace talvorn
