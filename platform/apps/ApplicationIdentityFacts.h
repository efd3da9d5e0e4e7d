#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace talvorn::platform {

// What the session tells about one window or process, gathered before deciding which application it
// is. Every field is as read (untrusted: other programs set them); absent when not known.
struct ApplicationIdentityFacts {
    // The window's _GTK_APPLICATION_ID.
    std::optional<QString> gtkApplicationId;
    // The window's _KDE_NET_WM_DESKTOP_FILE.
    std::optional<QString> kdeDesktopFile;
    // The Flatpak application the process runs in (its cgroup scope or the sandbox's info file).
    std::optional<QString> flatpakId;
    // The Snap application the process runs in, as its desktop id "<snap>_<app>".
    std::optional<QString> snapId;
    // The desktop id in the systemd application unit the desktop launched the process in.
    std::optional<QString> launchedUnitId;
    // The window's WM_CLASS.
    std::optional<QString> windowClassInstance;
    std::optional<QString> windowClassName;
    // The process's executable (links resolved) and its first arguments.
    QString executable;
    QStringList commandLine;
};

} // namespace talvorn::platform
