/*
 * Prefers the hub's stored UPower reading and fills it from sysfs when battery presence is
 * unknown. Without a hub or a hub reading, sysfs answers alone, as it does for the thermal state.
 */
#include "platform/power/PowerSourceLinux.h"

#include "platform/power/PowerHub.h"

namespace talvorn::platform {

PowerSourceLinux::PowerSourceLinux(std::shared_ptr<const PowerHub> hub, QString sysRoot)
    : m_sysfs(std::move(sysRoot))
    , m_hub(std::move(hub)) {}

PowerSourceLinux::~PowerSourceLinux() = default;

PowerSupplyReading PowerSourceLinux::read() const {
    if (auto reading = m_hub ? m_hub->upowerReading() : std::nullopt) {
        // UPower's display device can lag behind a just-plugged battery; fill what it lacks from sysfs.
        if (!reading->isPresent) {
            // Reached only when the field is absent; a UPower answer of false stands.
            // isExternalPower stays UPower's.
            const PowerSupplyReading sysfs = m_sysfs.read();
            reading->isPresent = sysfs.isPresent;
            reading->percentage = sysfs.percentage;
            reading->isCharging = sysfs.isCharging;
        }
        return *reading;
    }
    return m_sysfs.read();
}

bool PowerSourceLinux::isThermallyCritical() const {
    return m_sysfs.isThermallyCritical();
}

} // namespace talvorn::platform
