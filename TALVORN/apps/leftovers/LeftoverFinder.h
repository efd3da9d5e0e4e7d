#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace talvorn {

// One entry of the user's data folders that belongs to an application no longer installed.
struct LeftoverItem {
    QString path;
    // The identifier the entry's own name gives.
    QString bundleID;
    // "Settings", "App data", "Cache", "Container", "Saved state".
    QString kind;
    // Allocated size; none for Flatpak containers, which are not measured.
    std::optional<qint64> bytes;
    friend bool operator==(const LeftoverItem&, const LeftoverItem&) = default;
};

// The entries of one removed application, under the shortest identifier nested ones merged into.
struct LeftoverGroup {
    QString bundleID;
    QList<LeftoverItem> items;
    qint64 totalBytes() const;
    friend bool operator==(const LeftoverGroup&, const LeftoverGroup&) = default;
};

// Finds, in the user's data folders, entries named like the reverse-DNS id of an application that
// nothing installed, registered, running or of the same vendor claims, and measures them. Conservative
// by construction: the name must unmistakably be an ordinary application's id. Stateless; blocking.
class LeftoverFinder final {
public:
    struct Location {
        QString folder;
        QString kind;
        bool measured;
    };
    // Where the desktop keeps what applications leave (relative to `home`, but for the data home).
    struct Home {
        QString home;
        QString configHome;
        QString dataHome;
        QString cacheHome;
        QString stateHome;
        static Home current();
        QList<Location> locations() const;
    };

    static constexpr qint64 maximumMeasuredEntries = 20000;

    // The ids of applications that count as installed: the given ones (the inventory's and the running
    // ones), every installed Flatpak of the user and the system, every snap, and every desktop entry's
    // id in any applications folder, hidden ones included.
    static QSet<QString> installedIDs(const QSet<QString>& known, const Home& home, const QStringList& applicationFolders,
                                      const QString& root = QStringLiteral("/"));
    static QList<LeftoverGroup> find(const QSet<QString>& installed, const Home& home);

    static std::optional<QString> bundleIdentifier(const QString& entryName);
    static bool isStillInstalled(const QString& id, const QSet<QString>& installed);
    static qint64 allocatedSize(const QString& path);
    // Right before a move: the item lies directly in one of the searched folders, is no link, and no
    // folder on its way is one.
    static bool isSafeToTrash(const LeftoverItem& item, const Home& home);
    static QString displayName(const QString& bundleID);
};

} // namespace talvorn
