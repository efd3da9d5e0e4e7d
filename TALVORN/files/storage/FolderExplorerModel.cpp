/*
 * Measures a folder tree on a worker thread, then serves listings of the folders below it from the
 * stored totals. open() starts the walk, and its finished handler takes the totals over on the
 * model's thread. From then on moving about changes just the current folder, and refresh() joins a
 * fresh directory listing with those totals. The totals are keyed by path text without a trailing
 * slash, so paths have to be built the same way everywhere. Moving an item to the Trash corrects
 * the totals in place instead of walking again.
 */
#include "TALVORN/files/storage/FolderExplorerModel.h"

#include "TALVORN/files/duplicates/FileNameText.h"
#include "TALVORN/files/storage/StorageScanner.h"
#include "platform/files/Trash.h"

#include <QCollator>
#include <QLocale>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn {

namespace {

// "/a/b" gives "/a" and "/a" gives "/". The root is its own parent, so a loop that climbs needs
// its own stop there.
QString parentOf(const QString& path) {
    if (path == QLatin1String("/"))
        return path;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// Below "/" no second slash is added: "usr" gives "/usr", the form parentOf() leads back from.
QString childPath(const QString& folder, const QString& name) {
    return folder == QLatin1String("/") ? QLatin1Char('/') + name : folder + QLatin1Char('/') + name;
}

} // namespace

// A root that is no folder gives empty totals marked partial. Otherwise the walk first books sizes
// to the folder directly holding them, and the roll-up afterwards adds the folders into their
// parents.
FolderSizeScanner::Result FolderSizeScanner::scan(const QString& root, const std::function<void(qint64, qint64)>& progress,
                                                  std::stop_token stop) {
    Result result;
    if (!QFileInfo(root).isDir()) {
        result.partial = true;
        return result;
    }
    qint64 bytes = 0;
    qint64 seen = 0;
    bool stopped = false;
    const auto count = [&](const QString& folder, qint64 size) {
        result.sizes[folder] += size;
        bytes += size;
    };
    // Every folder gets its entry when the walk meets it, before anything inside it is counted, so a
    // folder that holds only folders is in the roll-up too.
    const bool complete = StorageScanner::walk(
        root,
        [&](const QString& path, qint64 size, const QString&) {
            if (stopped)
                return;
            // The stop request and the report share this stride to keep the cost per entry low.
            // The report comes before the entry is counted, so at entry 4,096 it says 4,095 files.
            if (++seen % progressStride == 0) {
                if (stop.stop_requested()) {
                    // The callback can't end the walk itself; the flag makes it ignore whatever
                    // still arrives.
                    stopped = true;
                    return;
                }
                if (progress)
                    progress(result.files, bytes);
            }
            count(parentOf(path), size);
            result.files += 1;
        },
        stop,
        [&](const QString& path, qint64 size, const QString&) {
            if (!stopped)
                count(path, size);
        });
    // Gives the root an entry even if the walk booked nothing to it, and leaves an existing total
    // as it is.
    result.sizes.insert(root, result.sizes.value(root));
    // Roll up, longest paths first, so every folder is whole before it is added to its parent.
    QStringList paths = result.sizes.keys();
    std::sort(paths.begin(), paths.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& path : paths) {
        // The root's total must not spill into its own parent, which lies outside the measured
        // tree.
        if (path == root || !FolderExplorerModel::isInside(path, root))
            continue;
        // With 5 bytes booked to /r/a/b, 3 to /r/a and 1 to /r, /r/a becomes 8 and then /r becomes
        // 9.
        result.sizes[parentOf(path)] += result.sizes.value(path);
    }
    result.partial = stopped || !complete || stop.stop_requested();
    return result;
}

FolderExplorerModel::FolderExplorerModel(platform::Trash* trash, QObject* parent) : QObject(parent), m_trash(trash) {
    // One thread makes a new walk wait until the one before it has ended, so two walks don't
    // compete for the disk.
    m_worker.setMaxThreadCount(1);
}

// The progress callback captures the model, so the worker has to be done before the members go.
// The stop request keeps that wait short.
FolderExplorerModel::~FolderExplorerModel() {
    m_scan.requestStop();
    m_worker.waitForDone();
}

bool FolderExplorerModel::isInside(const QString& path, const QString& root) {
    if (root == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    // The added slash keeps "/home/ab" from counting as inside "/home/a".
    return path == root || path.startsWith(root + QLatin1Char('/'));
}

void FolderExplorerModel::open(const QString& path) {
    const QString folder = path.size() > 1 && path.endsWith(QLatin1Char('/')) ? path.chopped(1) : path;
    // A folder inside the measured tree is just shown. While a walk runs the totals are empty, so
    // opening a folder then starts over.
    if (m_root && isInside(folder, *m_root) && !m_sizes.isEmpty()) {
        m_current = folder;
        refresh();
        return;
    }
    m_scan.cancel();
    m_root = folder;
    m_current = folder;
    m_sizes.clear();
    m_items.clear();
    const auto [generation, token] = m_scan.start();
    m_files = 0;
    m_measured = 0;
    m_partial = false;
    m_message.reset();
    Q_EMIT changed();
    auto* watcher = new QFutureWatcher<FolderSizeScanner::Result>(this);
    connect(watcher, &QFutureWatcher<FolderSizeScanner::Result>::finished, this, [this, watcher, generation, token, folder] {
        watcher->deleteLater();
        // A walk that was cancelled or replaced still finishes its future. Its result is dropped
        // here, or it would overwrite the state of the folder opened since.
        if (!m_scan.isCurrent(generation) || token.stop_requested())
            return;
        const FolderSizeScanner::Result result = watcher->result();
        m_sizes = result.sizes;
        m_files = result.files;
        m_partial = result.partial;
        m_scan.finish();
        // After a rescan the user lands back in the folder they were in, if it lies in the tree
        // just measured.
        if (m_returnTo && isInside(*m_returnTo, folder))
            m_current = m_returnTo;
        m_returnTo.reset();
        refresh();
    });
    const std::function<void(qint64, qint64)> progress =
        m_scan.reporter<qint64, qint64>(this, generation, [this](qint64 files, qint64 bytes) {
            m_files = files;
            m_measured = bytes;
            Q_EMIT changed();
        });
    watcher->setFuture(QtConcurrent::run(&m_worker, [folder, token, progress] {
        return FolderSizeScanner::scan(folder, progress, token);
    }));
}

void FolderExplorerModel::enter(const Item& item) {
    if (!item.isFolder)
        return;
    m_current = item.path;
    refresh();
}

void FolderExplorerModel::refresh() {
    m_items.clear();
    if (m_current) {
        // Listed by the names' own bytes, as the walk keys its totals: a name that is not UTF-8 is a
        // row of its own, not left out or taken for another file whose name reads the same.
        const auto closeDir = [](DIR* dir) { ::closedir(dir); };
        // If the folder can't be opened the pointer is null, the loop doesn't run, and the list is
        // left empty.
        const std::unique_ptr<DIR, decltype(closeDir)> dir(::opendir(fileNameBytes(*m_current).constData()), closeDir);
        while (const dirent* entry = dir ? ::readdir(dir.get()) : nullptr) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            struct stat facts {};
            // Symbolic links are left out, as are entries that disappear between being read and
            // being examined.
            if (::fstatat(::dirfd(dir.get()), entry->d_name, &facts, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(facts.st_mode))
                continue;
            const QString name = fileNameText(entry->d_name);
            const QString path = childPath(*m_current, name);
            const bool folder = S_ISDIR(facts.st_mode);
            // st_blocks counts units of 512 bytes, so a small file holding 8 of them shows as
            // 4,096 bytes. A folder missing from the totals, such as one made since the walk,
            // shows 0.
            m_items.append(Item{path, name, folder ? m_sizes.value(path) : qint64(facts.st_blocks) * 512, folder});
        }
        // The C locale's collation knows no numbers; names then sort as English would.
        QCollator collator(QLocale().language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : QLocale());
        // Puts "file 2" before "file 10" among items of equal size.
        collator.setNumericMode(true);
        std::stable_sort(m_items.begin(), m_items.end(), [&](const Item& a, const Item& b) {
            if (a.bytes != b.bytes)
                return a.bytes > b.bytes;
            return collator.compare(a.name, b.name) < 0;
        });
    }
    Q_EMIT changed();
}

void FolderExplorerModel::goUp() {
    // The climb ends at the measured root, as there are no totals above it.
    if (!m_current || !m_root || *m_current == *m_root)
        return;
    m_current = parentOf(*m_current);
    refresh();
}

// Emptying the totals is what makes open() walk again rather than just show the root. The return
// folder is saved first because open() changes the current one.
void FolderExplorerModel::rescan() {
    if (!m_root)
        return;
    const std::optional<QString> was = m_current;
    m_sizes.clear();
    open(*m_root);
    m_returnTo = was;
}

void FolderExplorerModel::close() {
    m_scan.cancel();
    m_root.reset();
    m_current.reset();
    m_items.clear();
    Q_EMIT changed();
}

void FolderExplorerModel::trash(const Item& item) {
    if (!m_trash) {
        m_message = shownFileName(item.name) + QStringLiteral(" couldn't be moved to the Trash: there is no Trash here.");
        Q_EMIT changed();
        return;
    }
    // The entry is moved by its folder and its name's bytes, never by a path read back from text.
    const int folderFd = ::open(fileNameBytes(parentOf(item.path)).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Made right after open(), while errno still tells why it failed, and replaced once the folder
    // did open.
    std::expected<QString, platform::PlatformError> moved = std::unexpected(
        platform::PlatformError{QStringLiteral("its folder could not be opened (%1).").arg(QString::fromLocal8Bit(std::strerror(errno)))});
    if (folderFd >= 0) {
        moved = m_trash->moveEntryToTrash(folderFd, fileNameBytes(item.name), item.path);
        ::close(folderFd);
    }
    if (!moved) {
        m_message = shownFileName(item.name) + QStringLiteral(" couldn't be moved to the Trash: ") + moved.error().message;
        Q_EMIT changed();
        return;
    }
    if (m_root) {
        QString folder = parentOf(item.path);
        while (folder.size() >= m_root->size()) {
            // Takes the item off its folder and the folders above, up to the root: 300 bytes gone
            // from /r/a leave both /r/a and /r 300 smaller. The floor of 0 covers a file that grew
            // after the walk.
            m_sizes[folder] = std::max<qint64>(0, m_sizes.value(folder) - item.bytes);
            if (folder == *m_root || folder == QLatin1String("/"))
                break;
            folder = parentOf(folder);
        }
    }
    // Drops the totals of the folder and what lay below it, so a new folder of the same name
    // doesn't inherit them.
    if (item.isFolder)
        m_sizes.removeIf([&](const auto& entry) { return entry.key() != QLatin1String("/") && isInside(entry.key(), item.path); });
    m_message = QStringLiteral("Moved ") + shownFileName(item.name) + QStringLiteral(" to the Trash. Empty the Trash to get the space.");
    refresh();
}

qint64 FolderExplorerModel::currentBytes() const {
    return m_current ? m_sizes.value(*m_current) : 0;
}

// From the root down to the current folder: root /r and current /r/a/b give /r, /r/a, /r/a/b.
QStringList FolderExplorerModel::trail() const {
    if (!m_current || !m_root)
        return {};
    QStringList trail{*m_current};
    while (trail.first() != *m_root && trail.first().size() > m_root->size() && trail.first() != QLatin1String("/"))
        trail.prepend(parentOf(trail.first()));
    return trail;
}

} // namespace talvorn
