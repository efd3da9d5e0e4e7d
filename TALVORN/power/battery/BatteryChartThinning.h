#pragma once

#include "TALVORN/power/battery/BatteryHistoryPoint.h"

#include <QList>
#include <algorithm>

namespace talvorn {

// The points a battery chart draws: every step-th point (step = ⌈n ÷ 1,000⌉, at least 1) and the
// last, so a chart never draws more than about 1,000 points whatever the history's length.
template <typename Point> QList<Point> thinnedForChart(const QList<Point>& points) {
    constexpr qsizetype mostPoints = 1000;
    const qsizetype step = std::max<qsizetype>(1, (points.size() + mostPoints - 1) / mostPoints);
    if (step == 1)
        return points;
    QList<Point> kept;
    kept.reserve(points.size() / step + 2);
    for (qsizetype i = 0; i < points.size(); i += step)
        kept.append(points[i]);
    if ((points.size() - 1) % step != 0)
        kept.append(points.last());
    return kept;
}

QList<BatteryHistoryPoint> thinnedForChart(const QList<BatteryHistoryPoint>& points);

} // namespace talvorn
