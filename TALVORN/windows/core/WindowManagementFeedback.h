#pragma once

#include "TALVORN/vocabulary/WindowArrangement.h"
#include "TALVORN/windows/core/WindowManagementResult.h"

#include <QString>
#include <optional>

namespace talvorn {

// The outcome of the last arrangement, as the window pages show it.
struct WindowManagementFeedback {
    // None when no window was found.
    std::optional<quint32> windowID;
    WindowArrangement arrangement = WindowArrangement::leftHalf;
    WindowManagementResult result = WindowManagementResult::arranged;
    QString message;

    friend bool operator==(const WindowManagementFeedback&, const WindowManagementFeedback&) = default;
};

} // namespace talvorn
