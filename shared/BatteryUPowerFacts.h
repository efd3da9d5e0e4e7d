#pragma once

#include <QString>
#include <optional>

namespace talvorn {

// What UPower says about the system battery and the line power, as plain values: the daemon's own
// estimate of the time left, and everything when the kernel's power-supply class lists no battery
// (a sandbox). Each field is absent when UPower did not give it or gave its "unknown" value.
struct BatteryUPowerFacts {
    std::optional<bool> onBattery;
    // The battery device (Type 2, PowerSupply true), when UPower lists one.
    bool hasBattery = false;
    QString nativePath;
    std::optional<bool> isPresent;
    // 1 charging, 2 discharging, 3 empty, 4 fully charged, 5 pending charge, 6 pending discharge.
    std::optional<int> state;
    std::optional<double> percentage;
    std::optional<qint64> timeToEmptySeconds;
    std::optional<qint64> timeToFullSeconds;
    std::optional<double> voltage;
    std::optional<double> energyRate;
    std::optional<double> energyWh;
    std::optional<double> energyFullWh;
    std::optional<double> energyFullDesignWh;
    std::optional<double> temperature;
    std::optional<qint64> chargeCycles;
    std::optional<qint64> updateTime;

    friend bool operator==(const BatteryUPowerFacts&, const BatteryUPowerFacts&) = default;
};

} // namespace talvorn
