/*
 * Compiles the history-point overload; naming the template argument keeps it from calling itself.
 */
#include "TALVORN/power/battery/BatteryChartThinning.h"

namespace talvorn {

QList<BatteryHistoryPoint> thinnedForChart(const QList<BatteryHistoryPoint>& points) {
    return thinnedForChart<BatteryHistoryPoint>(points);
}

} // namespace talvorn
