#pragma once

#include "TALVORN/power/sensors/SensorReading.h"
#include "TALVORN/vocabulary/BatteryFlowFigures.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace talvorn {

struct BatterySnapshot;
class StatisticsFollowing;

// Where the computer's power comes from and goes at one moment, in watts, each value measured by a
// sensor or worked out from the others. A plain value built from the battery reading and the sensor
// readings whenever a view draws; never stored.
struct PowerFlowReading {
    struct Part {
        QString name;
        double watts = 0;
        friend bool operator==(const Part&, const Part&) = default;
    };

    std::optional<double> adapter;
    bool adapterIsCalculated = false;
    bool hasBattery = false;
    double batteryOut = 0;
    double batteryIn = 0;
    std::optional<double> system;
    bool systemIsCalculated = false;
    // CPU, GPU, Neural Engine, Display, Memory; at most one each, in that order.
    QList<Part> parts;
    // The computer's own system-power meter, only when it reads less than a worked-out `system`.
    std::optional<double> counted;

    // Pure and total. The battery current is positive into the battery.
    static PowerFlowReading make(const std::optional<BatterySnapshot>& battery, const QList<SensorReading>& sensors);
    // The first finite, non-negative watts reading of the first key that has one.
    static std::optional<double> sensorWatts(const QStringList& keys, const QList<SensorReading>& sensors);
    // What the parts do not account for: max(0, (counted, else system, else 0) − the parts).
    double rest() const;
    // The figures the battery details list.
    BatteryFlowFigures figures() const;
    // The statistics' latest sensor readings, in the flow's own record; none while they have none.
    static QList<SensorReading> statisticsSensors(const StatisticsFollowing* statistics);

    friend bool operator==(const PowerFlowReading&, const PowerFlowReading&) = default;
};

} // namespace talvorn
