/*
 * Combines a battery reading with sensor values into one balanced picture of power in and power
 * out. The battery's current and voltage come first, because the later choice between measured and
 * worked-out values needs their result. One of three cases then settles the adapter and system
 * figures, and the component parts are looked up independently of it. The remaining methods derive
 * the unexplained rest, copy the figures into another record, or convert the statistics' sensors
 * into the input expected here.
 */
#include "TALVORN/power/flow/PowerFlowReading.h"

#include "TALVORN/vocabulary/StatisticsFollowing.h"
#include "TALVORN/vocabulary/BatteryFlowFigures.h"
#include "shared/BatterySnapshot.h"

#include <cmath>

namespace talvorn {
namespace {

// A maximum with 0 in which a result that is not a number becomes 0.
double atLeastZero(double value) {
    return std::isnan(value) ? 0 : std::max(0.0, value);
}

const QStringList adapterKeys{QStringLiteral("PDTR")};
const QStringList systemKeys{QStringLiteral("PSTR")};

struct Component {
    const char* name;
    QStringList keys;
};

// The order of the entries becomes the order of the parts. Keys within an entry are alternatives
// in order of preference and are never summed: PCPC at 12 W and PHPC at 9 W give a CPU of 12 W.
const QList<Component>& components() {
    static const QList<Component> list{
        {"CPU", {"PCPC", "PCTR", "PCPT", "PCPR", "PC0C", "PC0R", "PHPC", "EM.CPU"}},
        {"GPU", {"PG0C", "PG0R", "PG1R", "PCGC", "EM.GPU"}},
        {"Neural Engine", {"EM.ANE"}},
        {"Display", {"PBWO", "PBLR"}},
        {"Memory", {"PMTR", "EM.DRAM"}},
    };
    return list;
}

} // namespace

// Key order outranks sensor order, so the sensors are scanned again for each key.
std::optional<double> PowerFlowReading::sensorWatts(const QStringList& keys, const QList<SensorReading>& sensors) {
    for (const QString& key : keys) {
        for (const SensorReading& reading : sensors) {
            if (reading.id != key || reading.unit != SensorUnit::watts)
                continue;
            if (std::isfinite(reading.value) && reading.value >= 0)
                return reading.value;
            // An unusable value ends the search for this key, and the next key gets its turn.
            break;
        }
    }
    return std::nullopt;
}

PowerFlowReading PowerFlowReading::make(const std::optional<BatterySnapshot>& battery, const QList<SensorReading>& sensors) {
    PowerFlowReading reading;
    // Only an explicit report of absence counts as having no battery.
    reading.hasBattery = battery && battery->isPresent != false;
    if (battery && battery->voltageMillivolts && battery->currentMilliamps) {
        // Milliamps times millivolts are microwatts: -1500 mA at 12000 mV give -18 W, stored as 18
        // W out. Converting first keeps the product out of integer range limits.
        const double watts = double(*battery->currentMilliamps) * double(*battery->voltageMillivolts) / 1'000'000.0;
        if (watts < 0)
            reading.batteryOut = -watts;
        else
            reading.batteryIn = watts;
    }
    const bool onBattery = battery && battery->isExternalPower == false;
    const auto input = sensorWatts(adapterKeys, sensors);
    bool meterAfter = true;
    // With 60 W coming in and 20 W going into the battery, the computer uses 40 W. Unknown
    // external power also takes this path if the adapter sensor has a value.
    if (!onBattery && input) {
        reading.adapter = *input;
        reading.system = atLeastZero(*input + reading.batteryOut - reading.batteryIn);
        reading.systemIsCalculated = true;
    } else if (onBattery && reading.batteryOut > 0) {
        reading.system = reading.batteryOut;
        reading.systemIsCalculated = true;
    } else {
        // Here the meter itself supplies the system value, so comparing the two later would tell
        // nothing. A meter of 40 W with 20 W of charging gives an adapter of 60 W.
        meterAfter = false;
        if (const auto meter = sensorWatts(systemKeys, sensors)) {
            reading.system = *meter;
            if (battery && battery->isExternalPower == true) {
                reading.adapter = atLeastZero(*meter + reading.batteryIn - reading.batteryOut);
                reading.adapterIsCalculated = true;
            }
        }
    }
    if (meterAfter) {
        const auto meter = sensorWatts(systemKeys, sensors);
        if (meter && reading.system && *reading.system > *meter)
            reading.counted = *meter;
    }
    for (const Component& component : components()) {
        // The first key with a usable value decides, even when that value is too small to show.
        const auto watts = sensorWatts(component.keys, sensors);
        if (watts && *watts >= 0.05)
            reading.parts.append({QString::fromLatin1(component.name), *watts});
    }
    return reading;
}

double PowerFlowReading::rest() const {
    // Starting from the lower meter value keeps the unmetered loss out of the rest, since it has a
    // node of its own.
    const double base = counted ? *counted : system.value_or(0);
    double parts = 0;
    for (const Part& part : this->parts)
        parts += part.watts;
    return atLeastZero(base - parts);
}

BatteryFlowFigures PowerFlowReading::figures() const {
    BatteryFlowFigures result{adapter, adapterIsCalculated, system, systemIsCalculated, {}};
    for (const Part& part : this->parts)
        result.parts.append({part.name, part.watts});
    return result;
}

QList<SensorReading> PowerFlowReading::statisticsSensors(const StatisticsFollowing* statistics) {
    QList<SensorReading> sensors;
    const std::optional<platform::HardwareSnapshot> hardware = statistics ? statistics->hardware() : std::nullopt;
    if (!hardware)
        return sensors;
    // The two sensor records name the same units in the same order.
    for (const platform::SensorReading& value : hardware->sensors.values)
        sensors.append({value.id, value.name, SensorUnit(int(value.unit)), value.value, value.capturedAt});
    return sensors;
}

} // namespace talvorn
