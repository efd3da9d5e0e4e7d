#pragma once

#include "TALVORN/vocabulary/WindowManagementPreferences.h"

#include <QString>
#include <optional>

namespace talvorn {

class WindowManagementModel;

// How every window-settings control applies its change: through the model, which refuses what would
// be invalid or too large to keep. The refusal is said, not hidden: the control goes back to the
// stored value and the page shows why.
struct WindowBehaviorChange final {
    WindowBehaviorChange() = delete;

    // None when applied, else the sentence the page shows.
    static std::optional<QString> apply(WindowManagementModel& model, const WindowManagementPreferences& behavior);
};

} // namespace talvorn
