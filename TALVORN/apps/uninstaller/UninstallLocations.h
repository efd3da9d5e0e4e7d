#pragma once

#include <QHash>
#include <map>
#include <QString>
#include <QStringList>
#include <optional>

namespace talvorn {

// The folders every related location hangs from, resolved once when the engine is made: the home
// folder and, strictly inside it, the settings, data, cache and state folders, Flatpak's per-app
// homes, the menu-entry folder, the home application folders and the Trash. A root that is a link,
// lies outside the home folder, or is not ours contributes nothing and says so in a note.
struct UninstallLocations {
    enum class Root { config, data, cache, state, varApp, applications, applicationFolder, optFolder };

    struct Folder {
        // Canonical; empty when the folder is unusable or missing.
        QString path;
        quint64 device = 0;
        quint64 inode = 0;
        bool usable() const { return !path.isEmpty(); }
    };

    // Empty when the home folder itself is unusable (not a folder of ours).
    QString home;
    std::map<Root, Folder> roots;
    // $XDG_DATA_HOME/Trash, which may not exist yet.
    QString trash;
    // Folders where system, Flatpak and Snap menu entries live; an id found there is not a home app.
    QStringList systemApplicationFolders;
    // This program's executable and, when it runs as one, its AppImage.
    QStringList ownPrograms;
    // The names of the user's XDG user folders (Desktop, Documents…).
    QStringList userFolderNames;
    // Sentences about roots that were refused.
    QStringList notes;
    bool runningAsRoot = false;
    // The user whose files these are: every root and location must be owned by them.
    quint32 user = 0;

    Folder folder(Root root) const {
        const auto found = roots.find(root);
        return found == roots.end() ? Folder{} : found->second;
    }
    // Every usable root's path, the home folder's own TALVORN folders and the Trash: what no location
    // may be or contain.
    QStringList protectedPaths() const;

    // From the environment (HOME and the XDG variables; a relative XDG value is ignored as the
    // base-directory rules say), the user whose files these are, the running executable, and whether
    // the process runs with root's rights (then nothing may move).
    static UninstallLocations resolve(const QHash<QString, QString>& environment, quint32 user,
                                      const QStringList& ownPrograms, bool superuser);
    static UninstallLocations current();
};

} // namespace talvorn
