#pragma once

#include <optional>

namespace talvorn {
// Until this record is folded into shared/BatterySnapshot.h, the inline namespace gives it a linker name
// of its own: the application links both, and two classes named talvorn::BatterySnapshot would share
// their inline members' symbols.
inline namespace keepawakebattery {

// One reading of the battery and the power adapter. Only what keep-awake's safety check uses so far;
// a field is absent when the reading has none.
struct BatterySnapshot {
    std::optional<int> percentage;
    // Whether the machine has a battery.
    std::optional<bool> isPresent;
    // Whether the machine runs on external power.
    std::optional<bool> isExternalPower;
    std::optional<bool> isCharging;

    friend bool operator==(const BatterySnapshot&, const BatterySnapshot&) = default;
};

} // namespace keepawakebattery
} // namespace talvorn
