/*
 * Finds installed applications by walking folders for desktop entries and AppImages, and turns
 * each into a record with its version, source and updater. scan() loads the dpkg data once, walks
 * the folders in priority order, adds the AppImages that no entry launches, and sorts the result.
 * System carries the environment and a root folder: its path() puts the root before a path for
 * reading from disk, and withoutRoot() takes it off again for comparing and reporting. Cancelling
 * a scan yields no snapshot at all.
 */
#include "TALVORN/apps/inventory/AppInventoryReader.h"

#include "TALVORN/apps/inventory/AppImageFile.h"
#include "TALVORN/kit/RegularFileReader.h"
#include "platform/apps/DesktopEntry.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QXmlStreamReader>
#include <algorithm>

namespace talvorn {

namespace {

// The part of an exported entry's path that follows the installation folder; readApplication
// searches for it to learn which installation an entry came from.
const QString kFlatpakExports = QStringLiteral("/exports/share/applications");

// The values of the first group's keys that the desktop-entry parser leaves out.
QHash<QString, QString> extensionKeys(const QByteArray& content) {
    QHash<QString, QString> keys;
    bool inEntry = false;
    for (const QByteArray& raw : content.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            // The next header after the entry's group ends the reading, so an X- key in a
            // "[Desktop Action …]" group is not taken.
            if (inEntry)
                break;
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry || !line.startsWith("X-"))
            continue;
        // Split at the first equals sign, so the value may contain others.
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const QString key = QString::fromUtf8(line.left(equals).trimmed());
        if (key == QLatin1String("X-Flatpak") || key == QLatin1String("X-SnapInstanceName") ||
            key == QLatin1String("X-AppImage-Version"))
            keys.insert(key, QString::fromUtf8(line.mid(equals + 1).trimmed()));
    }
    return keys;
}

// A value the record may use: not empty and not longer than the limit.
std::optional<QString> usable(const QString& value) {
    // Empty and overlong values are treated alike; callers then keep the default already in the
    // record.
    if (value.isEmpty() || value.size() > AppInventoryReader::maximumValueLength)
        return std::nullopt;
    return value;
}

// The first release's version in an AppStream file.
QString appStreamVersion(const QString& path) {
    const auto bytes = RegularFileReader::read(path, AppInventoryReader::maximumEntrySize);
    if (!bytes)
        return {};
    QXmlStreamReader xml(*bytes);
    // Without namespace processing an undeclared prefix is no error, and names are compared as
    // written.
    xml.setNamespaceProcessing(false);
    // Malformed XML also ends the loop, since atEnd() turns true after an error. The first release
    // element decides, even when it has no version.
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.qualifiedName() == QLatin1String("release"))
            return xml.attributes().value(QLatin1String("version")).toString();
    }
    return {};
}

// The line "version: …" of a snap's metadata.
QString snapVersion(const QString& path) {
    const auto bytes = RegularFileReader::read(path, 64 * 1024);
    if (!bytes)
        return {};
    for (const QByteArray& line : bytes->split('\n')) {
        // The line is not trimmed before the test, so an indented "version:" inside another block
        // does not match.
        if (line.startsWith("version:")) {
            QString value = QString::fromUtf8(line.mid(8)).trimmed();
            // Drops the first and last characters of a quoted value: '24.04' has seven characters
            // and mid(1, 5) leaves 24.04.
            if (value.size() >= 2 && (value.startsWith(QLatin1Char('\'')) || value.startsWith(QLatin1Char('"'))))
                value = value.mid(1, value.size() - 2);
            return value;
        }
    }
    return {};
}

QString cleanPath(const QString& path) {
    return QDir::cleanPath(path);
}

// The reverse of System::path. With root /tmp/fx, /tmp/fx/usr/share becomes /usr/share, while
// /tmp/fx2/usr stays as it is because the slash is part of the test.
QString withoutRoot(const AppInventoryReader::System& system, const QString& path) {
    const QString root = cleanPath(system.root);
    if (root == QLatin1String("/"))
        return path;
    if (path.startsWith(root + QLatin1Char('/')))
        return path.mid(root.size());
    return path;
}

} // namespace

AppInventoryReader::System AppInventoryReader::System::current() {
    System system;
    system.home = QDir::homePath();
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // The XDG base directory rules tell programs to ignore relative paths, so a relative value
    // counts as unset here and in the list below.
    system.dataHome = dataHome.startsWith(QLatin1Char('/')) ? dataHome : system.home + QStringLiteral("/.local/share");
    const QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    for (const QString& dir : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (dir.startsWith(QLatin1Char('/')))
            system.dataDirs << cleanPath(dir);
    // Also reached when the variable held nothing but relative folders.
    if (system.dataDirs.isEmpty())
        system.dataDirs = {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
    // LC_ALL overrides LC_MESSAGES, which overrides LANG; an empty variable counts as unset, as in
    // POSIX.
    system.locale = qEnvironmentVariable("LC_ALL");
    if (system.locale.isEmpty())
        system.locale = qEnvironmentVariable("LC_MESSAGES");
    if (system.locale.isEmpty())
        system.locale = qEnvironmentVariable("LANG");
    return system;
}

// `absolute` must begin with a slash, since the two parts are simply joined.
QString AppInventoryReader::System::path(const QString& absolute) const {
    const QString base = cleanPath(root);
    return base == QLatin1String("/") ? absolute : base + absolute;
}

// Maps the path of each packaged desktop entry to its package. The versions stay empty until
// readStatus fills them in.
void AppInventoryReader::Packages::readLists(const System& system, Packages& packages) {
    const QDir info(system.path(QStringLiteral("/var/lib/dpkg/info")));
    const QStringList lists = info.entryList({QStringLiteral("*.list")}, QDir::Files, QDir::Name);
    for (const QString& list : lists) {
        const auto bytes = RegularFileReader::read(info.filePath(list), 64 * 1024 * 1024);
        if (!bytes)
            continue;
        // Removes ".list" and then the architecture: "editor:amd64.list" becomes "editor:amd64"
        // and then "editor", the name the status file uses.
        QString package = list.chopped(5);
        package = package.section(QLatin1Char(':'), 0, 0);
        for (const QByteArray& line : bytes->split('\n')) {
            // When two packages list the same path the later insert replaces the earlier one, and
            // the lists are read in name order.
            if (line.endsWith(".desktop") && line.contains("/applications/"))
                packages.byEntry.insert(QString::fromUtf8(line), Package{package, {}});
        }
    }
}

// Collects the versions of installed packages first and then hands them to the entries by name, so
// readLists must have run before.
void AppInventoryReader::Packages::readStatus(const QByteArray& status, Packages& packages) {
    QHash<QString, QString> versions;
    QString name, version;
    bool installed = false;
    auto finish = [&] {
        if (!name.isEmpty() && installed && !version.isEmpty())
            versions.insert(name, version);
        // The reset keeps a field missing from one paragraph from being filled with the value of
        // the paragraph before.
        name.clear();
        version.clear();
        installed = false;
    };
    for (const QByteArray& raw : status.split('\n')) {
        const QByteArray line = raw.endsWith('\r') ? raw.chopped(1) : raw;
        if (line.isEmpty()) {
            finish();
            continue;
        }
        // Continuation lines start with a space and match none of the three prefixes. The space in
        // " installed" matters: "install ok installed" passes, while "install ok not-installed"
        // and "deinstall ok config-files" don't.
        if (line.startsWith("Package:"))
            name = QString::fromUtf8(line.mid(8)).trimmed();
        else if (line.startsWith("Version:"))
            version = QString::fromUtf8(line.mid(8)).trimmed();
        else if (line.startsWith("Status:"))
            installed = line.trimmed().endsWith(" installed");
    }
    // The last paragraph may have no empty line after it; if it had one, the name is empty now and
    // this adds nothing.
    finish();
    // A package without an installed paragraph gets an empty version, which usable() later
    // rejects.
    for (auto it = packages.byEntry.begin(); it != packages.byEntry.end(); ++it)
        it->version = versions.value(it->name);
}

AppInventoryReader::Packages AppInventoryReader::Packages::read(const System& system) {
    Packages packages;
    readLists(system, packages);
    // With no packaged entry there is nothing to give a version to, so the large status file is
    // not read.
    if (packages.byEntry.isEmpty())
        return packages;
    const auto status = RegularFileReader::read(system.path(QStringLiteral("/var/lib/dpkg/status")), 256 * 1024 * 1024);
    if (status)
        readStatus(*status, packages);
    return packages;
}

// Reads the url lines of the "[remote …]" groups in the user's and the system's repository
// settings. An installation whose file can't be read is passed over, and hosts are lowercased,
// listed once and sorted, so the result does not depend on the order of the remotes.
QStringList AppInventoryReader::flatpakRemoteHosts(const System& system) {
    QStringList hosts;
    for (const QString& installation : {system.dataHome + QStringLiteral("/flatpak"), QStringLiteral("/var/lib/flatpak")}) {
        const auto bytes = RegularFileReader::read(system.path(installation) + QStringLiteral("/repo/config"), 1024 * 1024);
        if (!bytes)
            continue;
        bool inRemote = false;
        for (const QByteArray& raw : bytes->split('\n')) {
            const QByteArray line = raw.trimmed();
            if (line.startsWith('['))
                inRemote = line.startsWith("[remote \"");
            else if (inRemote && line.startsWith("url=")) {
                const QUrl url(QString::fromUtf8(line.mid(4)));
                const QString host = url.host().toLower();
                if (!host.isEmpty() && !hosts.contains(host))
                    hosts << host;
            }
        }
    }
    std::sort(hosts.begin(), hosts.end());
    return hosts;
}

AppInventoryReader::AppInventoryReader(System system) : m_system(std::move(system)) {}

// The order is a priority: scan() keeps the first entry of each id, so the user's folders come
// before the system's. The paths carry no root; scan() adds it.
QStringList AppInventoryReader::applicationFolders(const System& system) {
    QStringList folders{system.dataHome + QStringLiteral("/applications"),
                        system.dataHome + QStringLiteral("/flatpak") + kFlatpakExports};
    for (const QString& dir : system.dataDirs)
        folders << dir + QStringLiteral("/applications");
    const QString systemFlatpak = QStringLiteral("/var/lib/flatpak") + kFlatpakExports;
    const QString snaps = QStringLiteral("/var/lib/snapd/desktop/applications");
    // XDG_DATA_DIRS often names these folders already, and then they keep the place it gave them.
    for (const QString& extra : {systemFlatpak, snaps})
        if (!folders.contains(extra))
            folders << extra;
    folders << system.home + QStringLiteral("/Applications");
    // Cleaning makes two spellings of a folder equal, and the first occurrence keeps its place.
    QStringList unique;
    for (const QString& folder : folders) {
        const QString clean = cleanPath(folder);
        if (!unique.contains(clean))
            unique << clean;
    }
    return unique;
}

// Builds one record from the file at `path`, which must already include the root. The defaults are
// set before anything is read, so each early return still hands back a complete record, with
// metadataIssue telling that the file could not be used.
InstalledApplication AppInventoryReader::readApplication(const QString& path, const QString& givenId,
                                                         const System& system, const Packages& packages) {
    InstalledApplication app;
    const QString listed = cleanPath(path);
    app.url = QUrl::fromLocalFile(listed);
    const QFileInfo file(listed);
    // canonicalFilePath() is empty for a missing file or a dangling link; the listed path then
    // stands in.
    const QString resolved = file.canonicalFilePath().isEmpty() ? listed : file.canonicalFilePath();
    app.version = app.build = app.bundleID = InstalledApplication::unavailable();
    app.sourceHint = QStringLiteral("Unknown");

    const bool isEntry = listed.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive);
    if (!isEntry) {
        // A bare AppImage: its name is its file's, nothing else is known without running it.
        QString name = file.fileName();
        // ".appimage" is nine characters, so "Tool-1.2.AppImage" becomes "Tool-1.2".
        if (name.endsWith(QLatin1String(".appimage"), Qt::CaseInsensitive))
            name.chop(9);
        app.name = name;
        if (!AppImageFile::isAppImage(resolved)) {
            app.metadataIssue = InstalledApplication::unreadable();
            return app;
        }
        app.sourceHint = QStringLiteral("AppImage");
        if (const std::optional<QString> update = AppImageFile::updateInformation(resolved)) {
            // Update text of any kind marks the record, but only the "zsync|" form holds an
            // address of its own. For other forms, such as "gh-releases-zsync|…", updateFeed stays
            // unset.
            app.hasUpdateFeed = true;
            app.updater = AppUpdater::sparkle;
            if (update->startsWith(QLatin1String("zsync|"))) {
                // mid(6) skips "zsync|". An address without a scheme is relative and is not used.
                const QUrl feed(update->mid(6), QUrl::StrictMode);
                if (feed.isValid() && !feed.isRelative())
                    app.updateFeed = feed;
            }
        }
        return app;
    }

    // Without a given id the file name serves: "editor.desktop" becomes "editor".
    const QString id = givenId.isEmpty() ? file.completeBaseName() : givenId;
    app.name = file.completeBaseName();
    // Asks for one byte more than the limit, so a file of exactly maximumEntrySize is accepted and
    // a longer one is refused by the test below.
    const auto bytes = RegularFileReader::read(resolved, maximumEntrySize + 1);
    std::optional<platform::DesktopEntry> entry;
    if (bytes && bytes->size() <= maximumEntrySize)
        entry = platform::DesktopEntry::parse(id, *bytes, system.locale);
    if (!entry) {
        app.metadataIssue = InstalledApplication::unreadable();
        return app;
    }
    app.bundleID = usable(id).value_or(InstalledApplication::unavailable());
    // The display name replaces the file name set above only when it is usable.
    if (const std::optional<QString> name = usable(entry->displayName()))
        app.name = *name;
    app.isMenuBarApp = entry->noDisplay;
    app.icon = usable(entry->icon).value_or(QString());
    const QHash<QString, QString> keys = extensionKeys(*bytes);

    // What installed it, first match: dpkg's lists, a Flatpak export (or its key), a snap, an AppImage's
    // integration, a Homebrew program.
    const QString installed = withoutRoot(system, listed);
    const QString installedResolved = withoutRoot(system, resolved);
    // The dpkg lists hold paths without the root. The listed path is tried first and then its link
    // target, so a link to a packaged entry is still credited to the package.
    const auto owner = packages.byEntry.constFind(packages.byEntry.contains(installed) ? installed : installedResolved);
    const QString flatpakId = keys.value(QStringLiteral("X-Flatpak"));
    const qsizetype exportsAt = installedResolved.indexOf(kFlatpakExports + QLatin1Char('/'));
    const QString snap = keys.value(QStringLiteral("X-SnapInstanceName"));
    // TryExec names the program itself, so it is preferred to the one taken from the command line.
    QString program = entry->tryExec.isEmpty() ? entry->program : entry->tryExec;
    if (owner != packages.byEntry.constEnd()) {
        app.sourceHint = QStringLiteral("System package (dpkg)");
        app.updater = AppUpdater::system;
        app.package = owner->name;
        if (const std::optional<QString> version = usable(owner->version))
            app.version = app.build = *version;
    } else if (!flatpakId.isEmpty() || exportsAt >= 0) {
        app.sourceHint = QStringLiteral("Flatpak");
        app.hasAppStoreReceipt = true;
        app.updater = AppUpdater::appStore;
        const QString ref = flatpakId.isEmpty() ? id : flatpakId;
        app.package = ref;
        // The installation holding the export, else the user's then the system's.
        QStringList installations;
        // The index is the length of the installation's path: in
        // /var/lib/flatpak/exports/share/applications/a.desktop it is 16, and left(16) gives
        // /var/lib/flatpak.
        if (exportsAt >= 0)
            installations << installedResolved.left(exportsAt);
        installations << system.dataHome.mid(0) + QStringLiteral("/flatpak") << QStringLiteral("/var/lib/flatpak");
        for (const QString& installation : installations) {
            const QString active = system.path(installation) + QStringLiteral("/app/") + ref + QStringLiteral("/current/active");
            const QFileInfo link(active);
            if (!link.exists())
                continue;
            // The active link points to a folder named after the deployed commit, so the last part
            // of its target becomes the build.
            const QString commit = link.isSymLink() ? QFileInfo(link.symLinkTarget()).fileName() : QString();
            if (const std::optional<QString> build = usable(commit))
                app.build = *build;
            // The metainfo folder is the current AppStream location and appdata the older one; the
            // first file with a usable version wins.
            for (const QString& meta : {QStringLiteral("/files/share/metainfo/") + ref + QStringLiteral(".metainfo.xml"),
                                        QStringLiteral("/files/share/appdata/") + ref + QStringLiteral(".appdata.xml")}) {
                if (const std::optional<QString> version = usable(appStreamVersion(active + meta))) {
                    app.version = *version;
                    break;
                }
            }
            // Stops at the first installation that has the application, even when no version was
            // found, so a record never mixes data from two.
            break;
        }
    } else if (!snap.isEmpty() || installed.startsWith(QLatin1String("/var/lib/snapd/desktop/applications/"))) {
        app.sourceHint = QStringLiteral("Snap");
        app.hasAppStoreReceipt = true;
        app.updater = AppUpdater::appStore;
        // Entry files of snaps are named after the snap and the application: the id
        // "editor_editor" gives "editor".
        const QString name = snap.isEmpty() ? id.section(QLatin1Char('_'), 0, 0) : snap;
        const QFileInfo current(system.path(QStringLiteral("/snap/") + name + QStringLiteral("/current")));
        // The current link points to a folder named after the revision, so /snap/editor/417 gives
        // the build 417.
        if (current.isSymLink())
            if (const std::optional<QString> revision = usable(QFileInfo(current.symLinkTarget()).fileName()))
                app.build = *revision;
        if (const std::optional<QString> version = usable(snapVersion(current.filePath() + QStringLiteral("/meta/snap.yaml"))))
            app.version = *version;
    } else if (keys.contains(QStringLiteral("X-AppImage-Version")) ||
               (program.startsWith(QLatin1Char('/')) && AppImageFile::isAppImage(system.path(program)))) {
        app.sourceHint = QStringLiteral("AppImage");
        if (const std::optional<QString> version = usable(keys.value(QStringLiteral("X-AppImage-Version"))))
            app.version = *version;
        // The version key alone can lead here with a bare program name, which gives no path to
        // read update text from.
        if (program.startsWith(QLatin1Char('/'))) {
            if (const std::optional<QString> update = AppImageFile::updateInformation(system.path(program))) {
                app.hasUpdateFeed = true;
                app.updater = AppUpdater::sparkle;
                if (update->startsWith(QLatin1String("zsync|"))) {
                    const QUrl feed(update->mid(6), QUrl::StrictMode);
                    if (feed.isValid() && !feed.isRelative())
                        app.updateFeed = feed;
                }
            }
        }
    } else if (program.startsWith(QLatin1String("/home/linuxbrew/.linuxbrew/"))) {
        app.sourceHint = QStringLiteral("Homebrew link");
    }
    return app;
}

// Reads a single application again without a scan. The package data is passed empty, so dpkg is
// never given as the source here.
InstalledApplication AppInventoryReader::readApplication(const QUrl& url) {
    const System system = System::current();
    const QString path = cleanPath(url.toLocalFile());
    QString id;
    for (const QString& folder : applicationFolders(system)) {
        // The first folder that contains the path decides the id, as in a scan. A file outside
        // these folders gets an empty id, and readApplication falls back to its file name.
        if (path.startsWith(folder + QLatin1Char('/'))) {
            id = path.mid(folder.size() + 1);
            break;
        }
    }
    // With the extension and then the slashes replaced, office/writer.desktop has the id
    // office-writer, the same as in scan().
    if (id.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive))
        id.chop(8);
    id.replace(QLatin1Char('/'), QLatin1Char('-'));
    return readApplication(path, id, system, Packages{});
}

std::optional<AppInventorySnapshot> AppInventoryReader::scan(const QStringList& folders, const std::atomic<bool>& cancelled) {
    AppInventorySnapshot snapshot;
    // Read once for the whole scan, because it goes through all of dpkg's lists.
    const Packages packages = Packages::read(m_system);
    // Two kinds of duplicate are dropped: the same id in a later folder, and a file reached again
    // under another id through a link.
    QSet<QString> seenIds;
    QSet<QString> seenPaths;
    // AppImages that an integrated entry already lists.
    QSet<QString> integrated;
    QList<QString> appImages;
    int entries = 0;
    bool stop = false;
    auto note = [&](const QString& text) {
        if (snapshot.issues.size() < AppInventorySnapshot::maximumIssues)
            snapshot.issues << text;
    };

    for (qsizetype f = 0; f < folders.size() && !stop; ++f) {
        if (cancelled.load())
            return std::nullopt;
        const QString folder = cleanPath(folders[f]);
        if (!folder.startsWith(QLatin1Char('/'))) {
            note(QStringLiteral("An application folder is unavailable."));
            continue;
        }
        const QString onDisk = m_system.path(folder);
        const QFileInfo info(onDisk);
        // Most homes lack several of the application folders (no Snap, no Flatpak, no
        // ~/Applications): a folder that is not there holds no application and is no note, or every
        // scan would say apps could not be read when none failed. Something else in its place is.
        if (!info.exists() && !info.isSymLink())
            continue;
        if (!info.isDir()) {
            note(folder + QStringLiteral(": folder unavailable."));
            continue;
        }
        // Depth-first, in name order, so the same tree always gives the same first id.
        struct Pending {
            QString path;
            int depth;
        };
        QList<Pending> stack{{onDisk, 0}};
        // Unreadable subfolders share one note per application folder, while an unreadable top
        // folder gets its own.
        bool unreadable = false;
        while (!stack.isEmpty() && !stop) {
            const Pending here = stack.takeLast();
            QDir dir(here.path);
            if (!dir.isReadable()) {
                if (here.depth == 0)
                    note(folder + QStringLiteral(": could not read this folder."));
                else
                    unreadable = true;
                continue;
            }
            // QDir::System includes broken links, so an entry whose target is gone is reported
            // below instead of vanishing silently.
            const QFileInfoList children = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System,
                                                             QDir::Name);
            QList<Pending> folderChildren;
            for (const QFileInfo& child : children) {
                if (cancelled.load())
                    return std::nullopt;
                if (child.fileName().startsWith(QLatin1Char('.')))
                    continue;
                // The count runs across the application folders and includes subfolders and
                // unrelated files, so a huge tree ends the scan even when it holds few
                // applications.
                if (++entries > maximumEntries || snapshot.apps.size() >= maximumApplications) {
                    snapshot.isTruncated = true;
                    stop = true;
                    break;
                }
                const int depth = here.depth + 1;
                // The path without the root: folder /usr/share/applications and child
                // /tmp/fx/usr/share/applications/a.desktop under root /tmp/fx give
                // /usr/share/applications/a.desktop.
                const QString shown = folder + child.absoluteFilePath().mid(onDisk.size());
                if (child.isDir() && !child.isSymLink()) {
                    // Children of the top folder have depth 1. A folder at maximumDepth is still
                    // read, but its subfolders are noted and skipped.
                    if (depth > maximumDepth)
                        note(shown + QStringLiteral(": nested more than 6 folders deep, so it wasn't scanned."));
                    else
                        folderChildren.push_back({child.absoluteFilePath(), depth});
                    continue;
                }
                // Linked folders are not entered, so a link to a parent cannot make the walk
                // circle.
                if (child.isDir())
                    continue;
                const bool isEntry = child.fileName().endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive);
                if (!isEntry) {
                    if (child.isFile() && AppImageFile::isAppImage(child.absoluteFilePath()))
                        appImages << child.absoluteFilePath();
                    continue;
                }
                // The id is the path below the application folder with dashes for slashes, as
                // desktop entries define it.
                QString id = child.absoluteFilePath().mid(onDisk.size() + 1);
                id.chop(8);
                id.replace(QLatin1Char('/'), QLatin1Char('-'));
                // The first entry of an id wins; a hidden or non-application entry shadows the later ones.
                if (seenIds.contains(id))
                    continue;
                seenIds.insert(id);
                const auto bytes = RegularFileReader::read(child.absoluteFilePath(), maximumEntrySize + 1);
                // Content that is too long or doesn't parse goes on, and readApplication marks its
                // record unreadable. A file that gave no bytes gets a note and no record.
                if (bytes && bytes->size() <= maximumEntrySize) {
                    const std::optional<platform::DesktopEntry> entry = platform::DesktopEntry::parse(id, *bytes);
                    if (entry && (!entry->isApplication || entry->hidden))
                        continue;
                    if (entry) {
                        const QString program = entry->tryExec.isEmpty() ? entry->program : entry->tryExec;
                        // Remembers the program behind the entry, so that an AppImage it starts is
                        // not listed a second time below.
                        if (program.startsWith(QLatin1Char('/')))
                            integrated.insert(cleanPath(m_system.path(program)));
                    }
                } else if (!bytes) {
                    note(child.fileName() + QStringLiteral(": metadata unavailable."));
                    continue;
                }
                const QString resolved = child.canonicalFilePath();
                // An empty canonical path means the file could not be resolved, and such files are
                // not taken for duplicates of each other.
                if (!resolved.isEmpty() && seenPaths.contains(resolved))
                    continue;
                seenPaths.insert(resolved);
                snapshot.apps << readApplication(shown.startsWith(QLatin1Char('/')) ? m_system.path(shown) : shown, id,
                                                 m_system, packages);
            }
            // Pushed in reverse so the walk takes them in name order.
            for (auto it = folderChildren.rbegin(); it != folderChildren.rend(); ++it)
                stack.push_back(*it);
        }
        if (unreadable)
            note(folder + QStringLiteral(": could not finish reading this folder."));
        // A full list at the end of a folder means truncation only if folders remain; after the
        // last one nothing was left out.
        if (!stop && snapshot.apps.size() >= maximumApplications && f + 1 < folders.size()) {
            snapshot.isTruncated = true;
            stop = true;
        }
    }
    // Handled after the walk because an entry in a later folder may start an AppImage found in an
    // earlier one.
    for (const QString& image : appImages) {
        if (snapshot.apps.size() >= maximumApplications) {
            snapshot.isTruncated = true;
            break;
        }
        const QString resolved = QFileInfo(image).canonicalFilePath();
        // An entry may name the image through a link or by its real path, so both spellings are
        // looked up.
        if (integrated.contains(cleanPath(image)) || integrated.contains(resolved) || seenPaths.contains(resolved))
            continue;
        seenPaths.insert(resolved);
        snapshot.apps << readApplication(image, {}, m_system, packages);
    }
    if (cancelled.load())
        return std::nullopt;
    snapshot.flatpakRemoteHosts = flatpakRemoteHosts(m_system);

    // Records point at the files as the system names them, not below a fixture root.
    const QString root = cleanPath(m_system.root);
    if (root != QLatin1String("/"))
        for (InstalledApplication& app : snapshot.apps)
            app.url = QUrl::fromLocalFile(withoutRoot(m_system, app.url.path()));

    // A stable sort keeps applications with equal names in the order the walk found them, so
    // repeated scans list them alike.
    std::stable_sort(snapshot.apps.begin(), snapshot.apps.end(),
                     [&](const InstalledApplication& a, const InstalledApplication& b) {
                         return compareApplicationNames(a.name, b.name) < 0;
                     });
    snapshot.capturedAt = QDateTime::currentDateTimeUtc();
    return snapshot;
}

} // namespace talvorn
