#pragma once

#include "platform/power/PowerSource.h"
#include "platform/power/PowerSupplySysfs.h"

#include <memory>

namespace talvorn::platform {

class PowerHub;

// UPower's view of the power supply (OnBattery and the display device, which already leaves
// peripheral batteries out) as the power hub keeps it, so a read never waits on the bus and reads the
// value the hub has just announced; /sys/class/power_supply while UPower has not answered or does not
// run. The thermal state comes from /sys/class/thermal.
class PowerSourceLinux final : public PowerSource {
public:
    PowerSourceLinux(std::shared_ptr<const PowerHub> hub, QString sysRoot);
    ~PowerSourceLinux() override;

    PowerSupplyReading read() const override;
    bool isThermallyCritical() const override;

private:
    PowerSupplySysfs m_sysfs;
    std::shared_ptr<const PowerHub> m_hub;
};

} // namespace talvorn::platform
