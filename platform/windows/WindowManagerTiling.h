#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace talvorn::platform {

// The window manager's own snapping of windows dragged to a screen edge, read from its saved settings
// where they can be read without asking it: Mutter's (and GNOME Shell's) edge tiling in the user's
// dconf database, KWin's edge maximising and quick tiling in kwinrc, Xfwm4's tiling on move in its
// xfconf channel. The folders are parameters, so tests run it on fixture trees. Safe to use from any
// thread; every answer is a fresh read.
class WindowManagerTiling final {
public:
    struct Folders {
        // The user's configuration folder ($XDG_CONFIG_HOME, else ~/.config).
        QString configHome;
        // The system's configuration folders, searched after the user's ($XDG_CONFIG_DIRS, else /etc/xdg).
        QStringList configDirs;

        static Folders standard();
    };

    // The names under which a window manager's edge tiling is listed beside other window utilities.
    static const QString gnomeShellName;
    static const QString mutterName;
    static const QString kwinName;
    static const QString xfwm4Name;
    static bool isWindowManagerTiling(const QString& name);

    explicit WindowManagerTiling(Folders folders);

    // The name under which the window manager of this display snaps windows itself, when its own edge
    // tiling is on; `windowManagerName` is the name it gives itself on the display (the _NET_WM_NAME
    // of the root's _NET_SUPPORTING_WM_CHECK window). Only that manager counts: another session of
    // the same user may run another one on another display, which moves none of our windows.
    QStringList enabled(const QString& windowManagerName) const;

    // Whether each manager snaps at the edges by its saved settings (their defaults where nothing is
    // saved or the file cannot be read).
    bool mutterEdgeTiling() const;
    bool kwinEdgeTiling() const;
    bool xfwm4TileOnMove() const;

    // The Boolean stored under `key` ("/org/gnome/mutter/edge-tiling") in a dconf database file;
    // nothing when it holds no Boolean there or is not such a file.
    static std::optional<bool> dconfBoolean(const QByteArray& database, QStringView key);

private:
    Folders m_folders;
};

} // namespace talvorn::platform
