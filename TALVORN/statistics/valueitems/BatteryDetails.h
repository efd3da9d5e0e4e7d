#pragma once

#include "TALVORN/vocabulary/BatteryFlowFigures.h"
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

    using Flow = std::optional<BatteryFlowFigures>;

    BatteryDetails(const BatterySnapshot& sample, std::optional<double> temperature, const Flow& flow, bool compact,
                   QWidget* parent = nullptr);

    static QList<Row> stateRows(const BatterySnapshot& sample);
    static QList<Row> batteryRows(const BatterySnapshot& sample);
    // The computer's draw is worked out here when the flow's figure is itself worked out.
    static QList<Row> derivedRows(const BatterySnapshot& sample, const Flow& flow = std::nullopt);
    // The computer's draw is a sensor's when the flow's figure is measured: never both.
    static QList<Row> sensorRows(const BatterySnapshot& sample, std::optional<double> temperature,
                                 const Flow& flow = std::nullopt);
    // What the compact form lists.
    static QList<Row> compactRows(const BatterySnapshot& sample, const Flow& flow = std::nullopt);
    // The battery's own temperature, else the mean of the sensors whose id begins with "TB".
    static std::optional<double> batteryTemperature(const std::optional<BatterySnapshot>& sample,
                                                    const StatisticsController* statistics);
    static QString formatWatts(double watts, bool estimated);
};

} // namespace talvorn
