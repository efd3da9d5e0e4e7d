/*
 * Ties each measurement to its title, its unit and the way its number is read from a battery
 * reading. The battery page fills its picker from the list and labels the observation count with
 * the unit, and a title can be turned back into its measurement. Nothing here keeps state.
 */
#include "TALVORN/power/battery/BatteryHistoryMetric.h"

namespace talvorn {

// The battery page uses a position in this list as the picker's index in both directions, so the
// titles it shows and its lookups both rely on this order.
QList<BatteryHistoryMetric> allBatteryHistoryMetrics() {
    return {BatteryHistoryMetric::charge, BatteryHistoryMetric::capacity, BatteryHistoryMetric::cycles,
            BatteryHistoryMetric::power, BatteryHistoryMetric::temperature};
}

QString batteryHistoryMetricTitle(BatteryHistoryMetric metric) {
    switch (metric) {
    case BatteryHistoryMetric::charge:
        return QStringLiteral("Charge");
    case BatteryHistoryMetric::capacity:
        return QStringLiteral("Full Capacity");
    case BatteryHistoryMetric::cycles:
        return QStringLiteral("Cycles");
    case BatteryHistoryMetric::power:
        return QStringLiteral("Battery Power");
    case BatteryHistoryMetric::temperature:
        return QStringLiteral("Temperature");
    }
    // Reached only when the value is none of the enumerators, as after a bad cast.
    return QString();
}

// Compares with the titles exactly, case included: "Cycles" is found, "cycles" gives none.
std::optional<BatteryHistoryMetric> batteryHistoryMetricFromRawValue(const QString& raw) {
    for (BatteryHistoryMetric metric : allBatteryHistoryMetrics())
        if (batteryHistoryMetricTitle(metric) == raw)
            return metric;
    return std::nullopt;
}

QString batteryHistoryMetricUnit(BatteryHistoryMetric metric) {
    switch (metric) {
    case BatteryHistoryMetric::charge:
        return QStringLiteral("%");
    case BatteryHistoryMetric::capacity:
        return QStringLiteral("mAh");
    case BatteryHistoryMetric::cycles:
        return QStringLiteral("cycles");
    case BatteryHistoryMetric::power:
        return QStringLiteral("W");
    case BatteryHistoryMetric::temperature:
        return QStringLiteral("°C");
    }
    return QString();
}

std::optional<double> batteryHistoryMetricValue(BatteryHistoryMetric metric, const BatterySnapshot& sample) {
    const auto value = [](const std::optional<int>& field) -> std::optional<double> {
        if (!field)
            return std::nullopt;
        return double(*field);
    };
    switch (metric) {
    case BatteryHistoryMetric::charge:
        return value(sample.percentage);
    case BatteryHistoryMetric::capacity:
        return value(sample.fullChargeCapacity);
    case BatteryHistoryMetric::cycles:
        return value(sample.cycles);
    case BatteryHistoryMetric::power:
        if (!sample.voltageMillivolts || !sample.currentMilliamps)
            return std::nullopt;
        // Millivolts times milliamps is microwatts, hence the division by 1,000,000: 12,000 mV ×
        // -1,500 mA gives -18 W. Both factors become doubles first because the product may not fit
        // a 32-bit int, as with 100,000 × 100,000.
        return double(*sample.voltageMillivolts) * double(*sample.currentMilliamps) / 1'000'000.0;
    case BatteryHistoryMetric::temperature:
        return value(sample.temperatureCelsius);
    }
    return std::nullopt;
}

bool batteryHistoryMetricIncludesZero(BatteryHistoryMetric metric) {
    return metric == BatteryHistoryMetric::charge;
}

} // namespace talvorn
