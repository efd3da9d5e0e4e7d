#pragma once

#include "platform/systemactions/SystemActions.h"

#include <QString>
#include <optional>

namespace talvorn {

// The launcher's commands on the whole session that the quick toggles share.
enum class LauncherSystemCommand {
    hiddenFiles,
    ejectAll,
};

QString launcherSystemCommandTitle(LauncherSystemCommand command);
platform::SystemAction launcherSystemCommandAction(LauncherSystemCommand command);

// Runs `command` through the session's actions; without them (a platform that made none) `done` hears
// why at once. Hidden Files only flips the file chooser's setting, which the file managers reread, so
// no file manager is ever asked to quit.
void runSystemCommand(platform::SystemActions* actions, LauncherSystemCommand command,
                      platform::SystemActions::Done done);

} // namespace talvorn
