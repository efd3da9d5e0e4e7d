#pragma once

#include "TALVORN/power/battery/BatteryHistoryPoint.h"

#include <QList>

namespace talvorn {

// The points a battery chart draws: every step-th point (step = ⌈n ÷ 1,000⌉, at least 1) and the
// last, so a chart never draws more than about 1,000 points whatever the history's length.
QList<BatteryHistoryPoint> thinnedForChart(const QList<BatteryHistoryPoint>& points);

} // namespace talvorn
