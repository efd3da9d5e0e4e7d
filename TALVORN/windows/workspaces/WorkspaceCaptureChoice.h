#pragma once

#include "TALVORN/windows/core/WindowSnapshot.h"

#include <QString>
#include <optional>

namespace talvorn {

// One window on screen as the sheet that saves a workspace lists it: savable, or not with the reason.
struct WorkspaceCaptureChoice {
    WindowSnapshot window;
    // Why a workspace cannot record the window, as the sheet shows it; none when it can.
    std::optional<QString> refusal;
};

} // namespace talvorn
