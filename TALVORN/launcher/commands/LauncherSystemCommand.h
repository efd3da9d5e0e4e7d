#pragma once

#include "platform/processes/ProcessHandles.h"
#include "platform/systemactions/SystemActions.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>
#include <span>

namespace talvorn {

// The launcher's commands on the whole session, in the order their rows are listed; the quick toggles
// share Hidden Files and Eject All.
enum class LauncherSystemCommand {
    sleep,
    settings,
    trash,
    activityMonitor,
    forceQuit,
    restart,
    shutDown,
    logOut,
    emptyTrash,
    ejectAll,
    darkMode,
    hideOthers,
    quitAll,
    screenSaver,
    hiddenFiles,
};

std::span<const LauncherSystemCommand> allLauncherSystemCommands();
// The case name, which the command's row id carries.
QString launcherSystemCommandName(LauncherSystemCommand command);
QString launcherSystemCommandTitle(LauncherSystemCommand command);
// The symbol-library name the row draws.
QString launcherSystemCommandSymbol(LauncherSystemCommand command);
// The extra words the command is also found by ("reboot" finds Restart…).
QStringList launcherSystemCommandKeywords(LauncherSystemCommand command);

// What carrying a command out needs of the rest of the program; an absent member leaves the commands
// that need it undone (and a command that needs a confirmation is then never run).
struct LauncherSystemServices {
    platform::SystemActions* actions = nullptr;
    // Asks the user, modally; true only when the confirming button was chosen.
    std::function<bool(const QString& message, const QString& information, const QString& button)> confirm;
    // Starts the first of these desktop-file ids that is installed; false when none is.
    std::function<bool(const QStringList& desktopIds)> launchFirstOf;
    // Shows a folder in the file manager.
    std::function<void(const QUrl& folder)> openFolder;
    // The user's Trash folder (its files).
    QString trashFolder;
    // Deletes everything in the user's Trash, off the main thread; `done` hears the outcome there.
    std::function<void(platform::SystemActions::Done done)> emptyTrash;
    // Minimises every window of the other applications, except those of `keep` (the application the
    // launcher opened over).
    std::function<void(std::optional<qint64> keep)> hideOtherApplications;
    // Closes every window of the other applications, as their close buttons do.
    std::function<void()> quitOtherApplications;
    // Opens the launcher on "force quit ", where typing a name lists the applications to end.
    std::function<void()> openForceQuit;
    // The process of the window the launcher opened over, when there was one.
    std::optional<qint64> target;
};

// Carries `command` out. Restart, Shut Down and Log Out end the session at once through the login
// manager, so they run only after the user confirmed them, as Empty Trash and Quit All Apps do. `done` hears the outcome; a declined
// confirmation counts as done with nothing run.
void runSystemCommand(const LauncherSystemServices& services, LauncherSystemCommand command,
                      platform::SystemActions::Done done);
// Ends the process `pid` at once, only while it is still the process a row was made for: it is pinned
// first, then its start (`startOf`, seconds since 1970) must equal `startedAt` and `isOwn` must hold
// (a process of this user). A later process that reuses the pid, or another user's, is never signalled.
std::expected<void, platform::PlatformError> forceQuitProcess(platform::ProcessHandles& handles, qint64 pid, double startedAt,
                                                              const std::function<std::optional<double>(qint64 pid)>& startOf,
                                                              const std::function<bool(qint64 pid)>& isOwn);

// The quick toggles' form: the session's actions only.
void runSystemCommand(platform::SystemActions* actions, LauncherSystemCommand command,
                      platform::SystemActions::Done done);

} // namespace talvorn
