#pragma once

#include "TALVORN/apps/inventory/AppInventoryReading.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace talvorn {

// Walks the folders that hold the desktop's application entries and reads each entry, with what its
// package says of it, into an InstalledApplication. The walk is bounded in entries, applications and
// depth; an AppImage is recognised by its header and its update information read from its file, never
// by running it.
class AppInventoryReader final : public AppInventoryReading {
public:
    // Where the system's files are: the root folder (fixture trees in tests), the user's home and the
    // desktop's data folders.
    struct System {
        QString root = QStringLiteral("/");
        QString home;
        QString dataHome;
        QStringList dataDirs;
        // LC_MESSAGES value for localised names ("de_DE.UTF-8"); empty for none.
        QString locale;

        // This session's: $HOME, $XDG_DATA_HOME and $XDG_DATA_DIRS with their defaults.
        static System current();
        // A path of the system's files below the root.
        QString path(const QString& absolute) const;
    };

    // What the package database says of the entries it installed: read once per scan.
    struct Packages {
        struct Package {
            QString name;
            QString version;
        };
        // An entry's path as installed ("/usr/share/applications/org.gnome.Nautilus.desktop").
        QHash<QString, Package> byEntry;

        static Packages read(const System& system);
        // Package name by the entries it lists, from dpkg's ".list" files.
        static void readLists(const System& system, Packages& packages);
        // The installed version of each package from dpkg's status file.
        static void readStatus(const QByteArray& status, Packages& packages);
    };

    static constexpr int maximumEntries = 5000;
    static constexpr int maximumApplications = 2000;
    // Entries directly in a folder are at depth 1; nothing deeper than this is entered.
    static constexpr int maximumDepth = 5;
    static constexpr qint64 maximumEntrySize = 1024 * 1024;
    static constexpr qsizetype maximumValueLength = 1024;

    explicit AppInventoryReader(System system = System::current());

    // In the desktop's order of precedence: the user's entries, the user's Flatpak exports, each data
    // folder's entries, the system's Flatpak and Snap exports, then the AppImages in ~/Applications.
    static QStringList applicationFolders(const System& system);
    static QStringList applicationFolders() { return applicationFolders(System::current()); }

    // The hosts of the Flatpak remotes in the user's and the system's repository settings, sorted.
    static QStringList flatpakRemoteHosts(const System& system);

    std::optional<AppInventorySnapshot> scan(const QStringList& folders, const std::atomic<bool>& cancelled) override;

    // One entry (or AppImage) read on its own, as the walk would read it; never fails. `id` is the
    // desktop-file id; empty to take it from the file name.
    static InstalledApplication readApplication(const QString& path, const QString& id, const System& system,
                                                const Packages& packages);
    // A fresh reading of an entry for the opener's check, with this session's system; any thread.
    static InstalledApplication readApplication(const QUrl& url);

private:
    System m_system;
};

} // namespace talvorn
