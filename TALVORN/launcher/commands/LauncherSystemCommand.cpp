#include "TALVORN/launcher/commands/LauncherSystemCommand.h"

namespace talvorn {

QString launcherSystemCommandTitle(LauncherSystemCommand command) {
    switch (command) {
    case LauncherSystemCommand::hiddenFiles:
        return QStringLiteral("Hidden Files");
    case LauncherSystemCommand::ejectAll:
        return QStringLiteral("Eject All");
    }
    return {};
}

platform::SystemAction launcherSystemCommandAction(LauncherSystemCommand command) {
    return command == LauncherSystemCommand::hiddenFiles ? platform::SystemAction::hiddenFiles
                                                         : platform::SystemAction::ejectAll;
}

void runSystemCommand(platform::SystemActions* actions, LauncherSystemCommand command,
                      platform::SystemActions::Done done) {
    if (!actions) {
        done(std::unexpected(platform::PlatformError{launcherSystemCommandTitle(command) +
                                                     QStringLiteral(" is not available in this session.")}));
        return;
    }
    actions->run(launcherSystemCommandAction(command), std::move(done));
}

} // namespace talvorn
