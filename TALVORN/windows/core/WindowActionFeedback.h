#pragma once

#include "TALVORN/windows/core/WindowActivationResult.h"

#include <QString>
#include <optional>

namespace talvorn {

// The outcome of the last activation, as the window switcher's page shows it.
struct WindowActionFeedback {
    std::optional<quint32> windowID;
    WindowActivationResult result = WindowActivationResult::activated;
    QString message;

    friend bool operator==(const WindowActionFeedback&, const WindowActionFeedback&) = default;
};

} // namespace talvorn
