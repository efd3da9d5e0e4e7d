/*
 * Adds up the disk space that storage spots take and gathers the largest files and folders met on
 * the way. `scan()` goes through the spots in order, and `measureSpot()` sends each existing path
 * either to `measureApplications()`, which treats an entry of the folder as one bundle, or to
 * `measureFolder()`. Both rely on `walk()`, which hands files and folders to callbacks and keeps
 * no totals itself. Sums are added to the `StorageMeasure` passed down, so the paths of one spot
 * share it, while the largest lists belong to the whole scan.
 */
#include "TALVORN/files/storage/StorageScanner.h"

#include "TALVORN/files/duplicates/FileNameText.h"
#include "platform/files/MountTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace talvorn {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

} // namespace

void StorageScanner::keepLargest(QList<StorageItem>& list, const StorageItem& item, int limit) {
    // Nothing measured is no large item: an unreadable bundle (a root-owned /opt folder) measures 0.
    if (item.bytes <= 0)
        return;
    if (list.size() >= limit) {
        if (list.isEmpty() ? item.bytes <= 0 : item.bytes <= list.last().bytes)
            return;
    }
    // Equal sizes are stepped over, so a newcomer lands behind them. With a limit of 3 and sizes
    // 9, 7, 7, an offered 8 goes in at index 1 and the last 7 drops off; an offered 7 was already
    // turned away above.
    qsizetype at = 0;
    while (at < list.size() && list[at].bytes >= item.bytes)
        ++at;
    list.insert(at, item);
    while (list.size() > limit && !list.isEmpty())
        list.removeLast();
}

// Uses its own stack of open folders instead of recursion, so a deep tree cannot exhaust the call
// stack. A missing root answers false, while a root that is a link answers true with nothing
// visited.
bool StorageScanner::walk(const QString& root, const Visit& visit, std::stop_token stop, const Visit& visitFolder) {
    const QByteArray nativeRoot = fileNameBytes(root);
    struct stat top {};
    if (::lstat(nativeRoot.constData(), &top) != 0)
        return false;
    if (S_ISLNK(top.st_mode))
        return true;
    if (!S_ISDIR(top.st_mode)) {
        // `st_blocks` counts units of 512 bytes whatever the filesystem's block size, so 8 blocks
        // are 4096 bytes. A sparse file therefore counts for what it occupies, not for its length.
        if (S_ISREG(top.st_mode))
            visit(root, qint64(top.st_blocks) * 512, QString());
        return true;
    }
    const dev_t device = top.st_dev;
    bool complete = true;
    // Only files with more than one name can be met twice; the rest are not remembered.
    std::set<std::pair<dev_t, ino_t>> linked;
    if (visitFolder)
        visitFolder(root, qint64(top.st_blocks) * 512, QString());
    // Each entry owns an open descriptor until it is popped, so leaving the loop early means
    // closing those still waiting.
    struct Pending {
        int fd;
        QString path;
        QString child;
    };
    std::vector<Pending> pending;
    const int rootFd = ::open(nativeRoot.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (rootFd < 0)
        return false;
    pending.push_back({rootFd, root, QString()});
    qint64 count = 0;
    while (!pending.empty()) {
        Pending current = std::move(pending.back());
        pending.pop_back();
        // On success the stream owns the descriptor and `closedir` releases both; on failure it is
        // still ours and must be closed by hand.
        std::unique_ptr<DIR, DirCloser> dir(::fdopendir(current.fd));
        if (!dir) {
            ::close(current.fd);
            complete = false;
            continue;
        }
        const int dirFd = ::dirfd(dir.get());
        while (const dirent* entry = ::readdir(dir.get())) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            // The count runs across the whole walk, so the token is asked at every 512th entry,
            // not once per folder. The folder being read is closed by its `DirCloser`. The answer
            // tells of reading trouble so far, not of the stop.
            if (++count % cancellationStride == 0 && stop.stop_requested()) {
                for (const Pending& left : pending)
                    ::close(left.fd);
                return complete;
            }
            struct stat facts {};
            if (::fstatat(dirFd, entry->d_name, &facts, AT_SYMLINK_NOFOLLOW) != 0) {
                complete = false;
                continue;
            }
            // Kept byte for byte, so a path met here leads back to its own file.
            const QString name = fileNameText(entry->d_name);
            const QString path = current.path + QLatin1Char('/') + name;
            // The first level names itself and deeper levels inherit it: walking /a, the file
            // /a/b/c/d gets the child /a/b.
            const QString child = current.child.isEmpty() ? path : current.child;
            if (S_ISLNK(facts.st_mode))
                continue;
            if (S_ISDIR(facts.st_mode)) {
                // Another filesystem mounted inside (a network share, a FUSE mount, /proc) is left out.
                if (facts.st_dev != device) {
                    complete = false;
                    continue;
                }
                // Opening relative to `dirFd` with `O_NOFOLLOW` means an entry swapped for a link
                // after the `fstatat` fails to open instead of leading elsewhere. `visitFolder`
                // runs only after this succeeds, so a subfolder that cannot be opened adds no
                // bytes.
                const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (fd < 0) {
                    complete = false;
                    continue;
                }
                if (visitFolder)
                    visitFolder(path, qint64(facts.st_blocks) * 512, child);
                pending.push_back({fd, path, child});
                continue;
            }
            if (facts.st_nlink > 1 && !S_ISDIR(facts.st_mode) && !linked.insert({facts.st_dev, facts.st_ino}).second)
                continue;
            visit(path, qint64(facts.st_blocks) * 512, current.child.isEmpty() ? QString() : current.child);
        }
    }
    return complete;
}

bool StorageScanner::walkable(const QString& root) const {
    const platform::MountTable table = platform::MountTable::read(m_procRoot);
    const platform::MountEntry* mount = table.containing(QDir::cleanPath(root));
    if (!mount)
        return true;
    // Network shares may hang; kernel and user-space filesystems hold no files of their own. A
    // memory filesystem holds real files, so it is walked.
    if (mount->isNetwork())
        return false;
    // These types must be settled before `isVolatile()` is asked, because its answer is final.
    if (mount->fsType == QLatin1String("tmpfs") || mount->fsType == QLatin1String("ramfs") || mount->fsType == QLatin1String("overlay"))
        return true;
    return !mount->isVolatile();
}

void StorageScanner::measureFolder(const QString& root, StorageMeasure& measure, StorageReport& report, bool gatherFolders,
                                   std::stop_token stop) const {
    if (!walkable(root)) {
        measure.partial = true;
        return;
    }
    QHash<QString, qint64> folders;
    // A folder's own blocks count as `du` counts them, so a row agrees with it.
    const auto addFolder = [&](const QString&, qint64 bytes, const QString& child) {
        measure.bytes += bytes;
        if (gatherFolders && !child.isEmpty())
            folders[child] += bytes;
    };
    const bool complete = walk(
        root,
        [&](const QString& path, qint64 bytes, const QString& child) {
            measure.bytes += bytes;
            measure.files += 1;
            if (bytes > largestFileThreshold)
                keepLargest(report.largestFiles, {path, bytes, false}, largestLimit);
            if (gatherFolders && !child.isEmpty())
                folders[child] += bytes;
        },
        stop, addFolder);
    if (!complete)
        measure.partial = true;
    // A child's total is known only once the walk has ended. Two files of 30,000,000 bytes under
    // one child pass the folder threshold of 50,000,000 together, though neither comes near the
    // file threshold.
    for (auto it = folders.cbegin(); it != folders.cend(); ++it)
        if (it.value() > largestFolderThreshold)
            keepLargest(report.largestFolders, {it.key(), it.value(), true}, largestLimit);
}

// Here `files` counts bundles, not the files inside them. A bundle is offered to the largest
// folders without a threshold, and as a folder even when it is a single file.
void StorageScanner::measureApplications(const QString& root, StorageMeasure& measure, StorageReport& report,
                                         std::stop_token stop) const {
    const QFileInfoList entries = QDir(root).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    if (!QFileInfo(root).isReadable()) {
        measure.partial = true;
        return;
    }
    int looked = 0;
    for (const QFileInfo& entry : entries) {
        // Counted before the link test, so links use up the limit too.
        if (++looked > applicationEntries || stop.stop_requested())
            return;
        if (entry.isSymLink())
            continue;
        // Each installed program (a Flatpak id, a snap file, an AppImage, a folder under /opt) is one bundle.
        StorageMeasure bundle;
        // Takes the large files found inside the bundle and is then dropped, so a program is
        // listed once as a whole.
        StorageReport scratch;
        measureFolder(entry.filePath(), bundle, scratch, false, stop);
        measure.bytes += bundle.bytes;
        measure.files += 1;
        if (bundle.partial)
            measure.partial = true;
        keepLargest(report.largestFolders, {entry.filePath(), bundle.bytes, true}, largestLimit);
    }
}

StorageReport StorageScanner::scan(const QList<StorageSpot>& spots, bool includesPersonal, const Progress& progress,
                                   std::stop_token stop) const {
    StorageReport report;
    report.capturedAt = QDateTime::currentDateTimeUtc();
    for (const StorageSpot& spot : spots) {
        if (spot.group == StorageSpot::Group::personal && !includesPersonal)
            continue;
        if (stop.stop_requested())
            return report;
        StorageMeasure measure;
        measureSpot(spot, measure, report, stop);
        // Keyed by id, so two spots with the same id would overwrite each other. `progress` then
        // gets the report as grown so far, on the scanning thread.
        report.measures.insert(spot.id, measure);
        report.capturedAt = QDateTime::currentDateTimeUtc();
        if (progress)
            progress(spot.title, report);
    }
    return report;
}

StorageMeasure StorageScanner::measure(const StorageSpot& spot, std::stop_token stop) const {
    StorageMeasure measure;
    StorageReport scratch;
    measureSpot(spot, measure, scratch, stop);
    return measure;
}

void StorageScanner::measureSpot(const StorageSpot& spot, StorageMeasure& measure, StorageReport& report,
                                 std::stop_token stop) const {
    for (const QString& path : spot.paths) {
        // A spot may list several candidate places, so an absent one is passed over without
        // marking the measure partial.
        if (!QFileInfo::exists(path))
            continue;
        if (spot.group == StorageSpot::Group::apps)
            measureApplications(path, measure, report, stop);
        else
            measureFolder(path, measure, report, true, stop);
    }
}

} // namespace talvorn
