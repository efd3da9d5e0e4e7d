#pragma once

#include "shared/BatterySnapshot.h"

#include <QList>
#include <QWidget>
#include <optional>

namespace talvorn {

class StatisticsController;

// Everything known about the battery and its adapter, grouped by where each figure comes from: what
// the system says, what the battery's controller reports, what is worked out from those, and what the
// sensors measure. Compact: the most useful lines; full: four source cards.
class BatteryDetails final : public QWidget {
public:
    struct Row {
        QString label;
        QString value;
        QString symbol;
        friend bool operator==(const Row&, const Row&) = default;
    };

    BatteryDetails(const BatterySnapshot& sample, std::optional<double> temperature, bool compact,
                   QWidget* parent = nullptr);

    static QList<Row> stateRows(const BatterySnapshot& sample);
    static QList<Row> batteryRows(const BatterySnapshot& sample);
    static QList<Row> derivedRows(const BatterySnapshot& sample);
    static QList<Row> sensorRows(const BatterySnapshot& sample, std::optional<double> temperature);
    // What the compact form lists.
    static QList<Row> compactRows(const BatterySnapshot& sample);
    // The battery's own temperature, else the mean of the sensors whose id begins with "TB".
    static std::optional<double> batteryTemperature(const std::optional<BatterySnapshot>& sample,
                                                    const StatisticsController* statistics);
    static QString formatWatts(double watts, bool estimated);
};

} // namespace talvorn
