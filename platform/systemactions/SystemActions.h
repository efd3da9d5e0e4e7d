#pragma once

#include "platform/PlatformError.h"

#include <QString>
#include <expected>
#include <functional>
#include <optional>
#include <span>

namespace talvorn::platform {

// The one-click actions on the whole session: the six the quick toggles offer, then the session's
// power actions, which the launcher runs only after the user confirmed those that end the session.
enum class SystemAction {
    darkMode,
    hiddenFiles,
    lockScreen,
    screenSaver,
    displaysOff,
    ejectAll,
    sleep,
    restart,
    shutDown,
    logOut,
};

// The six of the quick toggles, in the order they show them.
std::span<const SystemAction> allSystemActions();

// Actions on the session: the desktop's appearance and file-chooser settings, locking, the screen saver,
// the displays' power, removable drives, sleep, restart, shut down and log out. Main thread; answers come back on it. Nothing here reads or
// changes another application's state beyond the setting or service it names.
class SystemActions {
public:
    using Done = std::function<void(std::expected<void, PlatformError> outcome)>;

    virtual ~SystemActions() = default;

    // Why `action` cannot run in this session (a full sentence), none when it can be tried.
    virtual std::optional<QString> unavailableReason(SystemAction action) const = 0;
    // Runs `action` once; every press is its own run. `done` tells the outcome, with a sentence that
    // names what was left undone.
    virtual void run(SystemAction action, Done done) = 0;
};

} // namespace talvorn::platform
