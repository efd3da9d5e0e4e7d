#pragma once

#include "TALVORN/statistics/core/StatisticsPreferences.h"
#include "TALVORN/statistics/valueitems/MenuBarValueKind.h"

#include <optional>

namespace talvorn {

// The switches of the system value kinds (processor to thermal state), which live in the statistics
// preferences beside the data they show.
class MenuBarValueSwitches final {
public:
    MenuBarValueSwitches() = delete;

    // Whether the statistics preferences hold the kind's switch.
    static bool isSystemKind(MenuBarValueKind kind);
    // The kind's switch; absent for a kind whose switch lives elsewhere.
    static std::optional<bool> isShown(MenuBarValueKind kind, const StatisticsPreferences& preferences);
    // The preferences with the kind's switch set; unchanged for a kind whose switch lives elsewhere.
    static StatisticsPreferences withShown(MenuBarValueKind kind, bool on, StatisticsPreferences preferences);
};

} // namespace talvorn
