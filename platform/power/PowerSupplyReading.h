#pragma once

#include <optional>

namespace talvorn::platform {

// One reading of the machine's own power supply; peripheral batteries (a mouse, a headset) never
// count. A field is absent when the reading could not tell.
struct PowerSupplyReading {
    // The system battery's charge, 0 to 100.
    std::optional<int> percentage;
    // Whether the machine has a system battery at all.
    std::optional<bool> isPresent;
    // Whether the machine runs on external power; true on a machine without a battery.
    std::optional<bool> isExternalPower;
    // Whether the system battery is charging.
    std::optional<bool> isCharging;

    friend bool operator==(const PowerSupplyReading&, const PowerSupplyReading&) = default;
};

} // namespace talvorn::platform
