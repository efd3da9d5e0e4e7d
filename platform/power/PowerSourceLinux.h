#pragma once

#include "platform/power/PowerBuses.h"
#include "platform/power/PowerSource.h"
#include "platform/power/PowerSupplySysfs.h"

#include <memory>

namespace talvorn::platform {

// UPower's view of the power supply (OnBattery and the display device, which already leaves
// peripheral batteries out), kept current from its change signals so a read never waits on the bus;
// /sys/class/power_supply while UPower has not answered or does not run. The thermal state comes from
// /sys/class/thermal.
class PowerSourceLinux final : public PowerSource {
public:
    explicit PowerSourceLinux(PowerBuses buses = {}, QString sysRoot = QStringLiteral("/"));
    ~PowerSourceLinux() override;

    PowerSupplyReading read() const override;
    bool isThermallyCritical() const override;

private:
    struct UPower;

    PowerSupplySysfs m_sysfs;
    std::unique_ptr<UPower> m_upower;
};

} // namespace talvorn::platform
