#include "platform/apps/DesktopEntryIndex.h"

#include "platform/files/SmallFileReading.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn::platform {

namespace {

// Another program may put anything under an applications folder: only a regular file of sane size is
// read, and opening never waits on a FIFO.
std::optional<QByteArray> readEntryFile(const QString& path) {
    // One byte more than allowed tells a file past the cap (or grown past it while read).
    std::optional<QByteArray> content = readSmallFile(path, DesktopEntryIndex::maxFileBytes + 1);
    if (!content || content->size() > DesktopEntryIndex::maxFileBytes)
        return std::nullopt;
    return content;
}

void findProgram(QStringList& paths, const QString& program, const QStringList& searchPath);

void addPath(QStringList& paths, const QString& path) {
    if (!path.isEmpty() && !paths.contains(path))
        paths.append(path);
}

// The absolute paths a program named in Exec or TryExec runs as: where it is found, and the file its
// links lead to (which is what /proc shows as a process's executable). Many entries name the same
// programs, so answers are kept for the reading.
void resolveProgram(QStringList& paths, const QString& program, const QStringList& searchPath,
                    QHash<QString, QStringList>& known) {
    if (program.isEmpty())
        return;
    auto it = known.constFind(program);
    if (it == known.cend()) {
        QStringList found;
        findProgram(found, program, searchPath);
        it = known.insert(program, found);
    }
    for (const QString& path : *it)
        addPath(paths, path);
}

void findProgram(QStringList& paths, const QString& program, const QStringList& searchPath) {
    QString found;
    if (program.contains(QLatin1Char('/'))) {
        if (!QDir::isAbsolutePath(program))
            return;
        found = QDir::cleanPath(program);
    } else {
        for (const QString& folder : searchPath) {
            const QFileInfo candidate(folder + QLatin1Char('/') + program);
            if (candidate.isFile() && candidate.isExecutable()) {
                found = QDir::cleanPath(candidate.absoluteFilePath());
                break;
            }
        }
    }
    if (found.isEmpty())
        return;
    addPath(paths, found);
    addPath(paths, QFileInfo(found).canonicalFilePath());
}

QStringList absoluteFolders(const QString& list) {
    QStringList folders;
    for (const QString& folder : list.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        // Relative entries are invalid in these variables and would depend on our working folder.
        if (QDir::isAbsolutePath(folder))
            folders.append(QDir::cleanPath(folder));
    }
    return folders;
}

// The folder itself when it exists, else its nearest existing ancestor, whose change tells when it
// appears.
QString nearestExisting(const QString& folder) {
    QString path = folder;
    while (!QFileInfo(path).isDir()) {
        const QString parent = QFileInfo(path).path();
        if (parent == path)
            return {};
        path = parent;
    }
    return path;
}

} // namespace

DesktopEntryIndex::Locations DesktopEntryIndex::Locations::fromEnvironment() {
    Locations locations;
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (!QDir::isAbsolutePath(dataHome))
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty())
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& folder : QStringList{QDir::cleanPath(dataHome)} + absoluteFolders(dataDirs)) {
        const QString applications = folder + QStringLiteral("/applications");
        if (!locations.applicationFolders.contains(applications))
            locations.applicationFolders.append(applications);
    }
    locations.executableSearchPath = absoluteFolders(qEnvironmentVariable("PATH"));
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locations.locale = qEnvironmentVariable(variable);
        if (!locations.locale.isEmpty())
            break;
    }
    return locations;
}

DesktopEntryCatalogue DesktopEntryIndex::read(const Locations& locations) {
    QSet<QString> seen;
    QHash<QString, QStringList> resolved;
    QList<DesktopEntry> entries;
    for (const QString& folder : locations.applicationFolders) {
        const QDir root(folder);
        QStringList files;
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
        std::sort(files.begin(), files.end());
        for (const QString& file : files) {
            QString id = root.relativeFilePath(file);
            id.chop(int(std::char_traits<char>::length(".desktop")));
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            if (id.isEmpty() || seen.contains(id))
                continue;
            const std::optional<QByteArray> content = readEntryFile(file);
            if (!content)
                continue;
            std::optional<DesktopEntry> entry = DesktopEntry::parse(id, *content, locations.locale);
            // A file that is no desktop entry does not hide a valid one of the same id further down.
            if (!entry)
                continue;
            seen.insert(id);
            if (!entry->isApplication || entry->hidden)
                continue;
            entry->path = QDir::cleanPath(file);
            resolveProgram(entry->programPaths, entry->program, locations.executableSearchPath, resolved);
            resolveProgram(entry->programPaths, entry->tryExec, locations.executableSearchPath, resolved);
            entries.append(std::move(*entry));
        }
    }
    return DesktopEntryCatalogue(std::move(entries));
}

DesktopEntryIndex::DesktopEntryIndex(Locations locations, int settleMilliseconds, QObject* parent, Reading when)
    : QObject(parent)
    , m_locations(std::move(locations))
    , m_watcher(new QFileSystemWatcher(this)) {
    m_worker.setMaxThreadCount(1);
    m_settle.setSingleShot(true);
    m_settle.setInterval(settleMilliseconds);
    connect(&m_settle, &QTimer::timeout, this, &DesktopEntryIndex::settle);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &DesktopEntryIndex::folderChanged);
    const QStringList folders = foldersToWatch();
    m_watched = QSet<QString>(folders.cbegin(), folders.cend());
    if (!folders.isEmpty())
        m_watcher->addPaths(folders);
    if (when == Reading::now)
        startReading();
}

void DesktopEntryIndex::beginReading() {
    {
        const std::lock_guard lock(m_mutex);
        if (m_readingBegun)
            return;
    }
    startReading();
}

DesktopEntryIndex::~DesktopEntryIndex() {
    // The reading refers to this object until it has posted its result.
    m_worker.waitForDone();
}

std::shared_ptr<const DesktopEntryCatalogue> DesktopEntryIndex::catalogue() const {
    std::unique_lock lock(m_mutex);
    // Held meanwhile, so whoever else asks waits for this one reading.
    if (!m_readingBegun && !m_catalogue)
        m_catalogue = std::make_shared<const DesktopEntryCatalogue>(read(m_locations));
    m_firstReading.wait(lock, [this] { return m_catalogue != nullptr; });
    return m_catalogue;
}

void DesktopEntryIndex::startReading() {
    if (m_reading) {
        m_readAgain = true;
        return;
    }
    m_reading = true;
    {
        const std::lock_guard lock(m_mutex);
        m_readingBegun = true;
    }
    m_worker.start([this, locations = m_locations] {
        auto catalogue = std::make_shared<const DesktopEntryCatalogue>(read(locations));
        {
            const std::lock_guard lock(m_mutex);
            m_catalogue = catalogue;
        }
        m_firstReading.notify_all();
        QMetaObject::invokeMethod(
            this, [this, catalogue] { published(catalogue); }, Qt::QueuedConnection);
    });
}

void DesktopEntryIndex::published(std::shared_ptr<const DesktopEntryCatalogue>) {
    m_reading = false;
    if (m_readAgain) {
        m_readAgain = false;
        startReading();
    }
    emit entriesChanged();
}

void DesktopEntryIndex::folderChanged(const QString& folder) {
    const QString clean = QDir::cleanPath(folder);
    for (const QString& applications : m_locations.applicationFolders) {
        const QString root = QDir::cleanPath(applications);
        if (clean == root || clean.startsWith(root + QLatin1Char('/')))
            m_entriesTouched = true;
    }
    m_settle.start();
}

void DesktopEntryIndex::settle() {
    const QStringList folders = foldersToWatch();
    const QSet<QString> wanted(folders.cbegin(), folders.cend());
    // A change beside a missing applications folder (in ~/.local/share, say) matters only when that
    // folder has appeared.
    const bool readAgain = m_entriesTouched || wanted != m_watched;
    m_entriesTouched = false;
    for (const QString& gone : m_watched - wanted)
        m_watcher->removePath(gone);
    const QSet<QString> added = wanted - m_watched;
    if (!added.isEmpty())
        m_watcher->addPaths(QStringList(added.cbegin(), added.cend()));
    m_watched = wanted;
    if (readAgain)
        startReading();
    // A folder made between listing and watching sent its event to nobody: look once more.
    const QStringList now = foldersToWatch();
    if (QSet<QString>(now.cbegin(), now.cend()) != m_watched)
        m_settle.start();
}

QStringList DesktopEntryIndex::foldersToWatch() const {
    QStringList folders;
    for (const QString& applications : m_locations.applicationFolders) {
        const QString watched = nearestExisting(applications);
        if (watched.isEmpty())
            continue;
        addPath(folders, watched);
        if (watched != QDir::cleanPath(applications))
            continue;
        // Entries in subfolders have ids too ("kde4-dolphin"); links are not followed, so a loop of
        // them cannot make the list endless.
        QDirIterator it(watched, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString sub = it.next();
            if (!QFileInfo(sub).isSymLink())
                addPath(folders, sub);
        }
    }
    return folders;
}

} // namespace talvorn::platform
