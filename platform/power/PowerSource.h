#pragma once

#include "platform/power/PowerSupplyReading.h"

namespace talvorn::platform {

// Reads the power supply and the thermal state now. Main thread; cheap enough to call on every
// power event (no call waits on another process).
class PowerSource {
public:
    virtual ~PowerSource() = default;

    virtual PowerSupplyReading read() const = 0;
    // True when some thermal zone reached the temperature at which the system starts to protect
    // itself.
    virtual bool isThermallyCritical() const = 0;
};

} // namespace talvorn::platform
