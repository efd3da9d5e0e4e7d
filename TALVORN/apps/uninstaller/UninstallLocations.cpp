/*
 * Works out, from an environment map and a user id, the folders an application's leftovers can lie
 * in. current() gathers the live environment and this program's own paths and passes them to
 * resolve(), which settles the home folder first, tests the wanted folders against it, and then
 * derives the menu-entry folder, the Trash and the user folder names from the roots it accepted.
 * An unusable home ends the work early with a note and no roots. protectedPaths() reads the
 * finished struct and changes nothing.
 */
#include "TALVORN/apps/uninstaller/UninstallLocations.h"

#include "TALVORN/apps/uninstaller/UninstallFiles.h"

#include <QFile>
#include <QProcessEnvironment>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn {

namespace {

using Root = UninstallLocations::Root;

// The added slash keeps out siblings that share a prefix: for /home/u, the path /home/user2/x
// fails and /home/u/x passes. The size test drops a bare "/home/u/". The comparison is purely
// textual, so both arguments must already be canonical.
bool strictlyInside(const QString& path, const QString& folder) {
    return path.startsWith(folder + QLatin1Char('/')) && path.size() > folder.size() + 1;
}

// The folder's canonical form when it is a real folder of ours strictly inside home; the last
// component must not be a link.
std::optional<UninstallLocations::Folder> checkedFolder(const QString& path, const QString& home, quint32 user,
                                                        bool& refused) {
    // Two failures share the empty return value; this flag tells them apart. It ends up true only
    // when the item exists but failed a check.
    refused = false;
    const QByteArray encoded = QFile::encodeName(path);
    const auto [facts, error] = UninstallFiles::status(AT_FDCWD, encoded);
    // A folder whose status cannot be read, such as a missing one, is passed over without marking
    // it refused, so the caller writes no note about it.
    if (!facts)
        return std::nullopt;
    const auto canonical = UninstallFiles::canonical(encoded);
    // A link in an earlier component is resolved by the canonical form, and the result must still
    // lie inside home. A link as the last component is refused even when its target would pass.
    if (facts->isLink() || !facts->isDirectory() || facts->uid != user || !canonical
        || !strictlyInside(QFile::decodeName(*canonical), home)) {
        refused = true;
        return std::nullopt;
    }
    return UninstallLocations::Folder{QFile::decodeName(*canonical), facts->device, facts->inode};
}

// An unset or empty variable fails the slash test just as a relative one does, so
// XDG_CACHE_HOME=cache gives the home folder plus "/.cache".
QString baseDirectory(const QHash<QString, QString>& environment, const QString& variable, const QString& home,
                      const QString& fallback) {
    const QString value = environment.value(variable);
    // The base-directory rules ignore a relative value.
    if (value.startsWith(QLatin1Char('/')))
        return value;
    return home + QLatin1Char('/') + fallback;
}

// Keeps only the last path component of each entry: XDG_DOWNLOAD_DIR="$HOME/Files/Inbox" yields
// Inbox, so $HOME never needs expanding. A file that cannot be opened or is larger than 65,536
// bytes yields no names.
QStringList readUserFolderNames(const QString& config) {
    QStringList names;
    QFile file(config + QStringLiteral("/user-dirs.dirs"));
    if (!file.open(QIODevice::ReadOnly) || file.size() > 65'536)
        return names;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Comment lines and blank lines fail the prefix test.
        if (!line.startsWith(QStringLiteral("XDG_")) || equals < 0)
            continue;
        QString value = line.mid(equals + 1).trimmed();
        if (value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')) && value.size() >= 2)
            value = value.mid(1, value.size() - 2);
        const QString name = value.section(QLatin1Char('/'), -1);
        // Values of "$HOME/" and "$HOME" both point at the home folder itself: the first leaves an
        // empty name, the second the literal $HOME, and neither names a folder inside it.
        if (!name.isEmpty() && name != QStringLiteral("$HOME"))
            names.append(name);
    }
    return names;
}

} // namespace

// When resolve() stopped at an unusable home, the roots and the Trash were never filled in, so the
// list is empty.
QStringList UninstallLocations::protectedPaths() const {
    QStringList paths;
    if (!home.isEmpty())
        paths.append(home);
    for (const auto& [kind, entry] : roots)
        if (entry.usable())
            paths.append(entry.path);
    if (!trash.isEmpty())
        paths.append(trash);
    // These are added by name without asking whether they exist, so a folder created later is
    // covered too.
    for (Root root : {Root::config, Root::data, Root::cache, Root::state})
        if (folder(root).usable())
            paths.append(folder(root).path + QStringLiteral("/TALVORN"));
    return paths;
}

// The order of steps matters: the other folders are compared with the canonical home, and the
// Trash and user folder names are read from roots that must already be accepted. The caller's
// values are stored before the first check, so they are present even in the early return.
UninstallLocations UninstallLocations::resolve(const QHash<QString, QString>& environment, quint32 user,
                                               const QStringList& ownPrograms, bool superuser) {
    UninstallLocations locations;
    locations.runningAsRoot = superuser;
    locations.user = user;
    locations.ownPrograms = ownPrograms;
    const QString homeValue = environment.value(QStringLiteral("HOME"));
    const QByteArray encodedHome = QFile::encodeName(homeValue);
    const auto [homeFacts, homeError] = UninstallFiles::status(AT_FDCWD, encodedHome);
    // An empty or relative HOME is not canonicalised, because it would be resolved against the
    // working directory.
    const auto canonicalHome = homeValue.startsWith(QLatin1Char('/')) ? UninstallFiles::canonical(encodedHome)
                                                                       : std::nullopt;
    // A home of "/" is turned down as well, since it would make the whole file system count as
    // home.
    if (!homeFacts || !canonicalHome || !homeFacts->isDirectory() || homeFacts->uid != user
        || QFile::decodeName(*canonicalHome) == QStringLiteral("/")) {
        locations.notes.append(QStringLiteral("Could not inspect your home folder (not a folder of yours)."));
        return locations;
    }
    const QString home = QFile::decodeName(*canonicalHome);
    locations.home = home;

    const QString config = baseDirectory(environment, QStringLiteral("XDG_CONFIG_HOME"), home, QStringLiteral(".config"));
    const QString data = baseDirectory(environment, QStringLiteral("XDG_DATA_HOME"), home, QStringLiteral(".local/share"));
    const QString cache = baseDirectory(environment, QStringLiteral("XDG_CACHE_HOME"), home, QStringLiteral(".cache"));
    const QString state = baseDirectory(environment, QStringLiteral("XDG_STATE_HOME"), home, QStringLiteral(".local/state"));
    // Only the first four paths can be steered by the environment; the other three are fixed
    // places below the canonical home.
    const QList<std::pair<Root, QString>> wanted{
        {Root::config, config},
        {Root::data, data},
        {Root::cache, cache},
        {Root::state, state},
        {Root::varApp, home + QStringLiteral("/.var/app")},
        {Root::applicationFolder, home + QStringLiteral("/Applications")},
        {Root::optFolder, home + QStringLiteral("/.local/opt")},
    };
    for (const auto& [root, path] : wanted) {
        bool refused = false;
        if (auto folder = checkedFolder(path, home, user, refused))
            locations.roots[root] = *folder;
        else if (refused)
            locations.notes.append(
                QStringLiteral("Could not inspect %1 (outside your home folder or not yours).").arg(path));
    }
    // Both paths are built on the canonical data folder, so without a usable one there is no
    // menu-entry root and the Trash path stays empty. The Trash path is stored without a check
    // because the folder may not have been created yet.
    if (locations.folder(Root::data).usable()) {
        const QString dataPath = locations.folder(Root::data).path;
        bool refused = false;
        if (auto folder = checkedFolder(dataPath + QStringLiteral("/applications"), home, user, refused))
            locations.roots[Root::applications] = *folder;
        locations.trash = dataPath + QStringLiteral("/Trash");
    }
    if (locations.folder(Root::config).usable())
        locations.userFolderNames = readUserFolderNames(locations.folder(Root::config).path);

    // A blank value counts as unset. Relative parts are dropped: "/opt/share:rel" adds only
    // /opt/share/applications.
    QString dataDirs = environment.value(QStringLiteral("XDG_DATA_DIRS"));
    if (dataDirs.trimmed().isEmpty())
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& folder : dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (folder.startsWith(QLatin1Char('/')))
            locations.systemApplicationFolders.append(folder + QStringLiteral("/applications"));
    locations.systemApplicationFolders.append(QStringLiteral("/var/lib/flatpak/exports/share/applications"));
    // Uses the data path as configured rather than the accepted root, so the user's Flatpak
    // entries are still recognised when the data folder was refused.
    locations.systemApplicationFolders.append(data + QStringLiteral("/flatpak/exports/share/applications"));
    locations.systemApplicationFolders.append(QStringLiteral("/var/lib/snapd/desktop/applications"));
    return locations;
}

UninstallLocations UninstallLocations::current() {
    QHash<QString, QString> environment;
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    for (const QString& key : system.keys())
        environment.insert(key, system.value(key));
    QStringList own;
    // This link leads to the running executable whatever name the program was started under.
    // Inside an AppImage it points into the mounted image, so the image file itself has to come
    // from APPIMAGE below.
    if (auto exe = UninstallFiles::canonical("/proc/self/exe"))
        own.append(QFile::decodeName(*exe));
    if (const QString image = environment.value(QStringLiteral("APPIMAGE")); image.startsWith(QLatin1Char('/')))
        own.append(image);
    // The effective user serves both as the owner that folders must have and as the test for
    // root's rights.
    return resolve(environment, UninstallFiles::effectiveUser(), own, UninstallFiles::effectiveUser() == 0);
}

} // namespace talvorn
