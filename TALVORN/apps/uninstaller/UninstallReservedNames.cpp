#include "TALVORN/apps/uninstaller/UninstallReservedNames.h"

namespace talvorn {

const QStringList& UninstallReservedNames::names() {
    // Folders and files that the desktop and many programs share. A name here never becomes a place
    // to move, however closely an application's name or identifier matches it.
    static const QStringList list{
        // start-up, services and session
        "autostart", "systemd", "environment.d", "dbus-1", "session", "gnome-session", "xdg-desktop-portal*",
        // settings databases and toolkits
        "dconf", "gtk-2.0", "gtk-3.0", "gtk-4.0", "QtProject", "kdeglobals", "kdedefaults", "plasma*", "kde*",
        "baloo*", "kactivitymanagerd",
        // what menus, icons, file types and fonts are made of
        "applications", "desktop-directories", "menus", "icons", "themes", "sounds", "backgrounds", "mime",
        "fontconfig", "fonts",
        // the Trash, secrets and keys
        "Trash", "keyrings", "gnupg", "ssh", ".ssh", ".gnupg",
        // sound and input methods
        "pulse", "pipewire", "wireplumber", "ibus", "fcitx", "fcitx5",
        // desktop shells, file managers, search and accounts
        "gnome-shell", "nautilus", "gvfs-metadata", "tracker", "tracker3", "evolution", "goa-1.0",
        // package managers and containers
        "flatpak", "containers", "snap",
        // shared single files
        "mimeapps.list", "user-dirs.dirs", "user-dirs.locale", "recently-used.xbel", "thumbnails",
        "mesa_shader_cache",
        // the XDG user folders under their usual names; the user's own names are added by the caller
        "Desktop", "Documents", "Downloads", "Music", "Pictures", "Public", "Templates", "Videos",
        // this program's own folders
        "TALVORN",
    };
    return list;
}

bool UninstallReservedNames::isReserved(const QString& name, const QStringList& userFolderNames) {
    auto matches = [&name](const QString& entry) {
        if (entry.endsWith(QLatin1Char('*')))
            return name.startsWith(entry.chopped(1), Qt::CaseInsensitive);
        return name.compare(entry, Qt::CaseInsensitive) == 0;
    };
    for (const QString& entry : names())
        if (matches(entry))
            return true;
    for (const QString& entry : userFolderNames)
        if (!entry.isEmpty() && name.compare(entry, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace talvorn
