/*
 * Describes the launcher's system commands and carries them out. One table supplies the name,
 * title, symbol and keywords, and small lookup functions decide whether a command asks first,
 * which platform action it maps to and which applications can serve it. runSystemCommand() takes a
 * command through these in order: confirmation, then a platform action if there is one, then the
 * callback that fits. It performs nothing itself but works through the services passed in, and the
 * outcome goes to `done`. forceQuitProcess() stands apart and ends a single process after checking
 * its identity.
 */
#include "TALVORN/launcher/commands/LauncherSystemCommand.h"

namespace talvorn {

namespace {

struct CommandRow {
    LauncherSystemCommand command;
    const char* name;
    const char* title;
    const char* symbol;
    // An initializer_list does not own its elements. These stay valid because the table has static
    // storage and the arrays behind the lists live as long as it does; a row assembled inside a
    // function would not keep its keywords.
    std::initializer_list<const char*> keywords;
};

// Titles that ask before they act end in the one ellipsis character.
const CommandRow commandRows[] = {
    {LauncherSystemCommand::sleep, "sleep", "Sleep", "powersleep", {"suspend"}},
    {LauncherSystemCommand::settings, "settings", "Settings", "gearshape", {"preferences", "control center"}},
    {LauncherSystemCommand::trash, "trash", "Open Trash", "trash", {"bin"}},
    {LauncherSystemCommand::activityMonitor, "activityMonitor", "System Monitor", "waveform.path.ecg", {"task manager", "processes"}},
    {LauncherSystemCommand::forceQuit, "forceQuit", "Force Quit Applications", "xmark.octagon", {"kill"}},
    {LauncherSystemCommand::restart, "restart", "Restart\u2026", "restart", {"reboot"}},
    {LauncherSystemCommand::shutDown, "shutDown", "Shut Down\u2026", "power", {"power off", "turn off"}},
    {LauncherSystemCommand::logOut, "logOut", "Log Out\u2026", "rectangle.portrait.and.arrow.right", {"sign out"}},
    {LauncherSystemCommand::emptyTrash, "emptyTrash", "Empty Trash\u2026", "trash.slash", {"bin", "delete"}},
    {LauncherSystemCommand::ejectAll, "ejectAll", "Eject All Disks", "eject", {"unmount", "usb", "drive"}},
    {LauncherSystemCommand::darkMode, "darkMode", "Toggle Dark Mode", "circle.lefthalf.filled", {"appearance", "light mode", "theme"}},
    {LauncherSystemCommand::hideOthers, "hideOthers", "Hide Other Apps", "eye.slash", {"minimize"}},
    {LauncherSystemCommand::quitAll, "quitAll", "Quit All Apps", "xmark.square", {"close all"}},
    {LauncherSystemCommand::screenSaver, "screenSaver", "Start Screen Saver", "sparkles.tv", {}},
    {LauncherSystemCommand::hiddenFiles, "hiddenFiles", "Show or Hide Hidden Files", "eye", {"dotfiles", "file manager"}},
};

// A linear search, enough for so short a table. A command without a row gets the first row, that
// of sleep, so a new command needs its own row here or it would appear under that name and title.
const CommandRow& rowOf(LauncherSystemCommand command) {
    for (const CommandRow& row : commandRows) {
        if (row.command == command)
            return row;
    }
    return commandRows[0];
}

struct Confirmation {
    const char* message;
    const char* information;
    const char* button;
};

// Having a value is what makes a command ask before it runs; the commands under the default case
// start at once. A new command that can lose data needs a case here, as nothing else makes
// runSystemCommand() ask.
std::optional<Confirmation> confirmationOf(LauncherSystemCommand command) {
    switch (command) {
    case LauncherSystemCommand::restart:
        return Confirmation{"Restart the computer now?", "Open applications are closed; unsaved work in them may be lost.",
                            "Restart"};
    case LauncherSystemCommand::shutDown:
        return Confirmation{"Shut down the computer now?",
                            "Open applications are closed; unsaved work in them may be lost.", "Shut Down"};
    case LauncherSystemCommand::logOut:
        return Confirmation{"Log out now?", "Open applications are closed; unsaved work in them may be lost.", "Log Out"};
    case LauncherSystemCommand::emptyTrash:
        return Confirmation{"Empty the Trash?", "Everything in it is deleted for good.", "Empty Trash"};
    case LauncherSystemCommand::quitAll:
        return Confirmation{"Quit all apps?", "Every open app is asked to quit; unsaved work prompts as usual.", "Quit All"};
    default:
        return std::nullopt;
    }
}

// Nothing means that the command is handled by a callback instead. Each command is listed and
// there is no default case, so that compilers which check switches over enumerations can warn when
// a new one is left out; the return at the end covers values outside the enumeration.
std::optional<platform::SystemAction> sessionAction(LauncherSystemCommand command) {
    switch (command) {
    case LauncherSystemCommand::sleep: return platform::SystemAction::sleep;
    case LauncherSystemCommand::restart: return platform::SystemAction::restart;
    case LauncherSystemCommand::shutDown: return platform::SystemAction::shutDown;
    case LauncherSystemCommand::logOut: return platform::SystemAction::logOut;
    case LauncherSystemCommand::ejectAll: return platform::SystemAction::ejectAll;
    case LauncherSystemCommand::darkMode: return platform::SystemAction::darkMode;
    case LauncherSystemCommand::screenSaver: return platform::SystemAction::screenSaver;
    case LauncherSystemCommand::hiddenFiles: return platform::SystemAction::hiddenFiles;
    case LauncherSystemCommand::settings:
    case LauncherSystemCommand::trash:
    case LauncherSystemCommand::emptyTrash:
    case LauncherSystemCommand::activityMonitor:
    case LauncherSystemCommand::forceQuit:
    case LauncherSystemCommand::hideOthers:
    case LauncherSystemCommand::quitAll:
        return std::nullopt;
    }
    return std::nullopt;
}

// The desktop-file ids of the desktops' own settings and system-monitor applications, the commonest
// first.
QStringList desktopIdsOf(LauncherSystemCommand command) {
    static const char* const settings[] = {"org.gnome.Settings", "gnome-control-center", "systemsettings",
                                           "xfce-settings-manager", "lxqt-config", "cinnamon-settings",
                                           "mate-control-center"};
    static const char* const monitor[] = {"org.gnome.SystemMonitor", "gnome-system-monitor", "org.kde.plasma-systemmonitor",
                                          "org.kde.ksysguard", "xfce4-taskmanager", "lxqt-qps", "mate-system-monitor",
                                          "htop"};
    QStringList ids;
    // Generic because the two arrays differ in length and so in type; taken by reference, they
    // stay arrays that the loop can walk. The suffix is added here, so the lists hold bare names:
    // "htop" becomes "htop.desktop".
    const auto append = [&](const auto& names) {
        for (const char* name : names)
            ids.append(QString::fromLatin1(name) + QStringLiteral(".desktop"));
    };
    // Any command other than settings gets the monitor list, so callers must have sorted out the
    // rest beforehand, as runSystemCommand() does.
    if (command == LauncherSystemCommand::settings)
        append(settings);
    else
        append(monitor);
    return ids;
}

// Puts the command's title in front of a fixed ending, as in "Eject All Disks is not available in
// this session."
platform::PlatformError unavailable(LauncherSystemCommand command) {
    return platform::PlatformError{launcherSystemCommandTitle(command) + QStringLiteral(" is not available in this session.")};
}

} // namespace

std::span<const LauncherSystemCommand> allLauncherSystemCommands() {
    // Static, because the returned span only points at the array and must stay valid after the
    // call. The order is that of the table above; a command has to be added in both places.
    static constexpr LauncherSystemCommand commands[] = {
        LauncherSystemCommand::sleep,      LauncherSystemCommand::settings,    LauncherSystemCommand::trash,
        LauncherSystemCommand::activityMonitor, LauncherSystemCommand::forceQuit, LauncherSystemCommand::restart,
        LauncherSystemCommand::shutDown,   LauncherSystemCommand::logOut,      LauncherSystemCommand::emptyTrash,
        LauncherSystemCommand::ejectAll,    LauncherSystemCommand::darkMode,
        LauncherSystemCommand::hideOthers, LauncherSystemCommand::quitAll,     LauncherSystemCommand::screenSaver,
        LauncherSystemCommand::hiddenFiles};
    return commands;
}

QString launcherSystemCommandName(LauncherSystemCommand command) {
    return QString::fromLatin1(rowOf(command).name);
}

QString launcherSystemCommandTitle(LauncherSystemCommand command) {
    // Some titles contain the ellipsis character, which Latin-1 cannot represent; the names,
    // symbols and keywords are plain ASCII and need no UTF-8 decoding.
    return QString::fromUtf8(rowOf(command).title);
}

QString launcherSystemCommandSymbol(LauncherSystemCommand command) {
    return QString::fromLatin1(rowOf(command).symbol);
}

QStringList launcherSystemCommandKeywords(LauncherSystemCommand command) {
    QStringList words;
    for (const char* word : rowOf(command).keywords)
        words.append(QString::fromLatin1(word));
    return words;
}

// Each path calls `done` once or hands it on once, then returns, so it is never used after being
// moved from. It may be called before this function returns, and callers must be ready for that.
void runSystemCommand(const LauncherSystemServices& services, LauncherSystemCommand command,
                      platform::SystemActions::Done done) {
    if (const std::optional<Confirmation> confirmation = confirmationOf(command)) {
        // With no way to ask, the command is refused rather than run unasked.
        if (!services.confirm) {
            done(std::unexpected(unavailable(command)));
            return;
        }
        if (!services.confirm(QString::fromUtf8(confirmation->message), QString::fromUtf8(confirmation->information),
                              QString::fromUtf8(confirmation->button))) {
            // Declining is not a failure: `done` gets a success without a value, and the caller
            // has no error to show.
            done({});
            return;
        }
    }
    if (const std::optional<platform::SystemAction> action = sessionAction(command)) {
        if (!services.actions) {
            done(std::unexpected(unavailable(command)));
            return;
        }
        services.actions->run(*action, std::move(done));
        return;
    }
    if (command == LauncherSystemCommand::forceQuit) {
        if (!services.openForceQuit) {
            done(std::unexpected(unavailable(command)));
            return;
        }
        services.openForceQuit();
        done({});
        return;
    }
    if (command == LauncherSystemCommand::hideOthers || command == LauncherSystemCommand::quitAll) {
        const bool hide = command == LauncherSystemCommand::hideOthers;
        // Only the callback this command needs is checked, so one of the two can work in a session
        // that lacks the other.
        if (hide ? !services.hideOtherApplications : !services.quitOtherApplications) {
            done(std::unexpected(unavailable(command)));
            return;
        }
        if (hide)
            services.hideOtherApplications(services.target);
        else
            services.quitOtherApplications();
        done({});
        return;
    }
    if (command == LauncherSystemCommand::emptyTrash) {
        if (!services.emptyTrash) {
            done(std::unexpected(unavailable(command)));
            return;
        }
        // Emptying reports its own outcome, so `done` goes along with the call; the branches that
        // call `done` themselves report success as soon as their callback returns.
        services.emptyTrash(std::move(done));
        return;
    }
    if (command == LauncherSystemCommand::trash) {
        // An empty path means there is no folder to open, and is treated like the missing
        // callback.
        if (!services.openFolder || services.trashFolder.isEmpty()) {
            done(std::unexpected(unavailable(command)));
            return;
        }
        services.openFolder(QUrl::fromLocalFile(services.trashFolder));
        done({});
        return;
    }
    // Only settings and the system monitor get this far. The callback receives the candidates in
    // order of preference and returns whether one was launched; a missing callback ends in the
    // same error as finding none.
    if (!services.launchFirstOf || !services.launchFirstOf(desktopIdsOf(command))) {
        done(std::unexpected(platform::PlatformError{
            command == LauncherSystemCommand::settings
                ? QStringLiteral("No settings application of a known desktop is installed.")
                : QStringLiteral("No system monitor of a known desktop is installed.")}));
        return;
    }
    done({});
}

// Ends the process only if it is still the one the caller saw. A pid can be reused after a process
// exits, so the start time is compared as well: if the caller noted 100.0 and the pid now gives
// 250.0, another process has taken the number and nothing is ended. The handle is opened before
// the checks, and that same handle is used to end the process.
std::expected<void, platform::PlatformError> forceQuitProcess(platform::ProcessHandles& handles, qint64 pid, double startedAt,
                                                              const std::function<std::optional<double>(qint64 pid)>& startOf,
                                                              const std::function<bool(qint64 pid)>& isOwn) {
    auto handle = handles.open(pid);
    if (!handle)
        return std::unexpected(handle.error());
    const std::optional<double> started = startOf ? startOf(pid) : std::nullopt;
    // The comparison is exact, so startedAt must be an unrounded value from the same source as
    // startOf. A missing callback or an unknown start time counts as a process that has quit.
    if (!started || *started != startedAt)
        return std::unexpected(platform::PlatformError{QStringLiteral("The application has already quit.")});
    // Without a callback to tell whose process it is, the answer is taken to be no.
    if (!isOwn || !isOwn(pid))
        return std::unexpected(platform::PlatformError{QStringLiteral("TALVORN may end only your own applications.")});
    return (*handle)->forceQuit();
}

// Sets the platform actions alone and leaves the other services at their defaults. A command that
// needs a callback left empty ends in an error: restart, for one, is refused without confirm even
// though the actions could run it.
void runSystemCommand(platform::SystemActions* actions, LauncherSystemCommand command,
                      platform::SystemActions::Done done) {
    LauncherSystemServices services;
    services.actions = actions;
    runSystemCommand(services, command, std::move(done));
}

} // namespace talvorn
