#include "TALVORN/power/battery/BatteryChartThinning.h"

namespace talvorn {

QList<BatteryHistoryPoint> thinnedForChart(const QList<BatteryHistoryPoint>& points) {
    constexpr qsizetype mostPoints = 1000;
    const qsizetype step = std::max<qsizetype>(1, (points.size() + mostPoints - 1) / mostPoints);
    if (step == 1)
        return points;
    QList<BatteryHistoryPoint> kept;
    kept.reserve(points.size() / step + 2);
    for (qsizetype i = 0; i < points.size(); i += step)
        kept.append(points[i]);
    if ((points.size() - 1) % step != 0)
        kept.append(points.last());
    return kept;
}

} // namespace talvorn
