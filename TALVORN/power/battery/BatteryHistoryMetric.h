#pragma once

#include "shared/BatterySnapshot.h"

#include <QList>
#include <QString>
#include <optional>

namespace talvorn {

// The measurements the battery history chart can show, in the order the picker lists them. The raw
// value is the title.
enum class BatteryHistoryMetric { charge, capacity, cycles, power, temperature };

QList<BatteryHistoryMetric> allBatteryHistoryMetrics();
QString batteryHistoryMetricTitle(BatteryHistoryMetric metric);
std::optional<BatteryHistoryMetric> batteryHistoryMetricFromRawValue(const QString& raw);
QString batteryHistoryMetricUnit(BatteryHistoryMetric metric);
// The reading's value in the metric's unit; none when a field it needs is missing. Battery power is
// voltage × signed current, so it is negative while the battery discharges.
std::optional<double> batteryHistoryMetricValue(BatteryHistoryMetric metric, const BatterySnapshot& sample);
// Only the charge scale starts at zero; the others fit their values.
bool batteryHistoryMetricIncludesZero(BatteryHistoryMetric metric);

} // namespace talvorn
