#pragma once

#include "shared/BatterySnapshot.h"
#include "TALVORN/power/keepawake/KeepAwakePreferences.h"

#include <QString>
#include <optional>

namespace talvorn {

// What the safety checks look at, read fresh whenever it is needed.
struct KeepAwakeEnvironment {
    BatterySnapshot battery;
    bool isThermallyCritical = false;

    // None when keep-awake may run here under these preferences, else why it stops or cannot start.
    // The first of: thermal state, external power, battery limit.
    std::optional<QString> safetyMessage(const KeepAwakePreferences& preferences) const;
};

} // namespace talvorn
