#pragma once

#include "TALVORN/power/sensors/SensorUnit.h"

#include <QDateTime>
#include <QString>

namespace talvorn {

// One hardware sensor value: its key (a sensor key such as "PSTR", or an energy-counter channel
// "EM.CPU", "EM.GPU", "EM.ANE" or "EM.DRAM"), the name shown, the unit, the value in that unit and
// when it was read.
struct SensorReading {
    QString id;
    QString name;
    SensorUnit unit = SensorUnit::celsius;
    double value = 0;
    QDateTime capturedAt;

    friend bool operator==(const SensorReading&, const SensorReading&) = default;
};

} // namespace talvorn
