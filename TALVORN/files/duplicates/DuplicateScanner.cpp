/*
 * Finds files with identical contents below one folder in two passes over a shared Scan. walk goes
 * through the tree and records regular files, counting what it skips; compare takes the sizes held
 * by at least two files, reads those files, groups them by checksum and confirmed equality, then
 * looks at the grouped files once more. scan wraps both: it resolves the folder, requires it to be
 * local, opens it once and checks at the end that it is still the same one. Limits shorten a
 * result and mark it, while cancellation or a changed folder gives no snapshot.
 */
#include "TALVORN/files/duplicates/DuplicateScanner.h"

#include "TALVORN/files/duplicates/DuplicateFolderListing.h"
#include "TALVORN/files/duplicates/DuplicateReadAhead.h"
#include "TALVORN/files/duplicates/DuplicateReadSupport.h"
#include "TALVORN/files/duplicates/FileNameText.h"
#include "TALVORN/vocabulary/FolderAccessing.h"
#include "TALVORN/output/FileOps.h"
#include "platform/files/MountTable.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

namespace talvorn {

using namespace duplicates;

DuplicateScanner::DuplicateScanner(Dependencies dependencies) : m_deps(std::move(dependencies)) {
    // An injected test is kept; the mount table is only the default, so isLocal can be called
    // without a check later.
    if (!m_deps.isLocal)
        m_deps.isLocal = &DuplicateScanner::mountTableLocality;
}

// Judges by the mount that contains the path. Without such a mount the answer is none rather than
// false, and scan refuses the folder in both cases.
std::optional<bool> DuplicateScanner::mountTableLocality(const QString& path) {
    const platform::MountTable table = platform::MountTable::read();
    const platform::MountEntry* mount = table.containing(path);
    if (!mount)
        return std::nullopt;
    return !mount->isNetwork();
}

// Opens the folder and compares inode and birth time with the reference, so another folder now at
// the same path is refused. On success the caller owns the descriptor.
std::expected<int, DuplicateFailure> DuplicateScanner::openRoot(FileOps& ops, const QString& path, const SavedFolderReference& reference) {
    auto fd = ops.openFolder(AT_FDCWD, QFile::encodeName(path));
    if (!fd)
        return fail(E::unavailable);
    // Holds the descriptor during the check so that a failed one closes it; release() below hands
    // it over still open.
    Descriptor root(*fd, ops);
    const auto status = ops.status(*fd, {});
    if (!status || status->inode != reference.identity.inode || status->birthSeconds != reference.identity.birthSeconds ||
        status->birthNanoseconds != reference.identity.birthNanoseconds)
        return fail(E::rootChanged);
    return root.release();
}

// Each list keeps the walk's order; the order of the sizes themselves is a hash's, which compare
// replaces with a sorted map.
QHash<qint64, QList<DuplicateFile>> DuplicateScanner::groupBySize(const QList<DuplicateFile>& files) {
    QHash<qint64, QList<DuplicateFile>> sizes;
    for (const DuplicateFile& file : files)
        sizes[file.stamp.size].append(file);
    return sizes;
}

// The working state of one scan; nothing of it outlives the call.
struct DuplicateScanner::Scan {
    // One folder being walked: its listing, which the frame does not own, and the index of the
    // next entry to take from it.
    struct Frame {
        FolderListing* listing = nullptr;
        size_t next = 0;
        QString path;
        qint64 pathBytes = 0; // of `path` in UTF-8
    };

    const DuplicateScanner& scanner;
    const Progress& progress;
    std::stop_token stop;
    DuplicateSnapshot result;
    DuplicateProgress record;
    QList<DuplicateFile> files;
    // UTF-8 bytes of all recorded paths together, held against the limit on path text.
    qint64 pathBytes = 0;
    // The identities recorded (device, inode, birth time): a second name of one is a hard link.
    struct Identity {
        quint64 device;
        quint64 inode;
        qint64 birthSeconds;
        qint64 birthNanoseconds;
        bool operator==(const Identity&) const = default;
    };
    // Only chooses a bucket; equality over all four fields decides whether two names are one file.
    struct IdentityHash {
        size_t operator()(const Identity& id) const {
            return std::hash<quint64>()(id.inode * 0x9e3779b97f4a7c15ULL ^ id.device) ^
                   std::hash<qint64>()(id.birthSeconds * 31 + id.birthNanoseconds);
        }
    };
    std::unordered_set<Identity, IdentityHash> seen;
    Clock::time_point lastReport = Clock::now();

    // Counts every issue but keeps the text of the first 50, so a 51st raises issueCount and adds
    // no line. An empty path means the scanned folder itself.
    void issue(const QString& path, const QString& message) {
        ++result.issueCount;
        if (result.issues.size() < DuplicateSnapshot::keptIssues)
            result.issues.append((path.isEmpty() ? QStringLiteral("Selected Folder") : shownFileName(path)) + QStringLiteral(": ") + message);
    }
    void report() {
        if (progress)
            progress(record);
        // Set without a listener too, so the interval is measured the same way in both cases.
        lastReport = Clock::now();
    }
    void reportWhenDue() {
        if (Clock::now() - lastReport >= reportInterval)
            report();
    }
    std::expected<void, DuplicateFailure> walk(int rootFd, const FileStatus& root);
    std::expected<QList<DuplicateGroup>, DuplicateFailure> compare(int rootFd);
};

// Goes depth first with a stack of its own instead of recursion. Reaching a limit returns success
// with limitReached set, so what was found is still compared; only cancellation or failing to open
// the root's stream is an error.
std::expected<void, DuplicateFailure> DuplicateScanner::Scan::walk(int rootFd, const FileStatus& root) {
    FileOps& ops = scanner.m_deps.ops;
    const Limits& limits = scanner.m_deps.limits;
    FolderListing rootListing;
    {
        // A directory stream takes over the descriptor it is made from, so it gets a copy and
        // rootFd stays with the caller.
        auto copy = ops.duplicate(rootFd);
        if (!copy)
            return fail(E::unavailable);
        DIR* stream = ::fdopendir(*copy);
        if (!stream) {
            // fdopendir takes the descriptor only when it succeeds; after a failure the copy is
            // still ours to close.
            ops.close(*copy);
            return fail(E::unavailable);
        }
        rootListing.handle = std::make_shared<FolderHandle>(stream);
    }
    // Folders are read ahead by workers, at most a limit's worth of entries ahead; the walk takes the
    // entries in each folder's own order, so every count, issue, cut and recorded name is the one a
    // walk on one thread gives. Declared after the listings it reads, so it is joined before they go.
    FolderReading reading(ops, root.device, std::max<qint64>(limits.entries, 20000), stop,
                          EntryListing{ops, root.device, limits.depth});
    reading.need(rootListing);
    // The walking thread counts as one reader, so a limit of 1 starts none here.
    reading.start(readerThreads(limits.threads) - 1);
    std::vector<Frame> stack;
    stack.push_back(Frame{&rootListing, 0, QString(), 0});
    // Ends the top folder. The size is read before the entries go, as the read-ahead is told how
    // many were walked, and swapping with an empty vector gives back the memory that clear() would
    // keep.
    const auto pop = [&] {
        FolderListing* done = stack.back().listing;
        stack.pop_back();
        reading.walked(qint64(done->items.size()));
        std::vector<ListedItem>().swap(done->items); // its subfolders are walked: their listings go too
    };
    using Kind = ListedItem::Kind;
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (stop.stop_requested())
            return cancelled();
        // Tested before an entry is taken, so no more than the limit are ever counted.
        if (record.entries >= limits.entries) {
            result.limitReached = true;
            return {};
        }
        FolderListing& listing = *top.listing;
        // A read error is told only after the entries that did arrive have been walked, so a
        // partly read folder still contributes its files.
        if (top.next == listing.items.size()) {
            if (listing.readError)
                issue(top.path, QStringLiteral("Could not finish reading this folder."));
            pop();
            continue;
        }
        ListedItem& item = listing.items[top.next++];
        // Counted before any kind is sorted out, so hidden, unreadable and skipped entries use up
        // the entry limit as well.
        ++record.entries;
        if (item.kind == Kind::hidden) {
            ++result.skippedHidden;
            continue;
        }
        const QByteArrayView name = listing.nameOf(item);
        const QString nameText = fileNameText(name);
        // Counted from the raw name, not the converted text: below a path of 3 bytes, a name of 5
        // gives 3 + 1 + 5 = 9. Directly in the root there is no slash to count.
        const qint64 bytes = top.path.isEmpty() ? name.size() : top.pathBytes + 1 + name.size();
        const QString path = top.path.isEmpty() ? nameText : top.path + QLatin1Char('/') + nameText;
        if (item.kind == Kind::noStatus) {
            issue(path, QStringLiteral("Could not read metadata."));
            continue;
        }
        const FileStatus& status = item.status;
        // Comes before the type tests, so a folder with another file system mounted on it counts
        // as a mount and is never entered.
        if (status.device != root.device) {
            ++result.skippedMounts;
            continue;
        }
        if (S_ISLNK(status.mode)) {
            ++result.skippedLinks;
            continue;
        }
        if (S_ISDIR(status.mode)) {
            // Linux has no folders that are packages.
            if (!item.child) {
                issue(path, QStringLiteral("Folder depth limit reached."));
                result.limitReached = true;
                continue;
            }
            FolderListing& child = *item.child;
            reading.need(child);
            switch (child.opened) {
            case FolderListing::Opened::cannotOpen: issue(path, QStringLiteral("Could not open this folder.")); break;
            case FolderListing::Opened::changed: issue(path, QStringLiteral("Folder changed during the scan.")); break;
            case FolderListing::Opened::cannotRead: issue(path, QStringLiteral("Could not read this folder.")); break;
            case FolderListing::Opened::yes:
                // The child goes on top, so its whole tree is walked before this folder's next
                // entry; the parent's index has already moved on.
                stack.push_back(Frame{&child, 0, path, bytes}); // `top` is not used past this point
                reportWhenDue();
                break;
            }
            continue;
        }
        if (!S_ISREG(status.mode) || status.size < 0) {
            ++result.skippedSpecial;
            reportWhenDue();
            continue;
        }
        // Linux has no alias files: a symbolic link is the only kind, counted above.
        const DuplicateFileStamp stamp = stampOf(status);
        // The first name met in walk order is the one recorded. Further hard links share its data,
        // so listing them as copies would promise space that removing them does not free.
        if (!seen.insert(Identity{stamp.device, stamp.inode, stamp.birthSeconds, stamp.birthNanoseconds}).second) {
            ++result.skippedHardLinks;
            continue;
        }
        // The file that would pass a limit is left out and the walk ends: with 95 of 100 path
        // bytes used, a path of 6 stops it and one of 5 does not.
        if (qint64(files.size()) >= limits.files || pathBytes + bytes > limits.pathBytes) {
            result.limitReached = true;
            return {};
        }
        files.append(DuplicateFile{path, stamp});
        pathBytes += bytes;
        record.files = files.size();
        reportWhenDue();
    }
    return {};
}

// Works size by size, since files of different sizes cannot be equal. A file that cannot be read
// or has changed becomes an issue and drops out; only cancellation ends the pass without groups.
std::expected<QList<DuplicateGroup>, DuplicateFailure> DuplicateScanner::Scan::compare(int rootFd) {
    const Limits& limits = scanner.m_deps.limits;
    const QHash<qint64, QList<DuplicateFile>> sizes = groupBySize(files);
    // A map gives ascending sizes, so a spent content limit leaves the largest files out, and its
    // nodes stay in place for the pointers taken below.
    std::map<qint64, QList<DuplicateFile>> candidates;
    for (auto it = sizes.begin(); it != sizes.end(); ++it)
        if (it->size() >= 2)
            candidates.emplace(it.key(), *it);
    qint64 candidateCount = 0;
    for (const auto& [size, list] : candidates)
        candidateCount += list.size();
    result.candidateCount = candidateCount;
    record.phase = DuplicateProgress::Phase::hashing;
    record.candidateFiles = candidateCount;
    record.checkedFiles = 0;
    record.bytesRead = 0;
    report();

    // Made in the map's order because the loop below asks the pool for sizes by position;
    // sizeIndex must advance once per size to stay in step.
    std::vector<QList<DuplicateFile>*> order;
    for (auto& [size, list] : candidates)
        order.push_back(&list);
    // Text order decides which file comes first in a group and is the one the others are compared
    // with.
    const auto prepare = [](QList<DuplicateFile>& list) {
        std::sort(list.begin(), list.end(),
                  [](const DuplicateFile& a, const DuplicateFile& b) { return duplicateTextLess(a.relativePath, b.relativePath); });
    };
    const int threads = readerThreads(limits.threads);
    std::optional<ReadAheadPool> pool;
    // With one thread there is no pool, and the reader below does all the reading on this thread.
    if (threads > 1 && !order.empty())
        pool.emplace(scanner.m_deps.ops, order, prepare, rootFd, limits.contentBytes, threads, stop);

    DuplicateFileReader reader(scanner.m_deps.ops, stop);
    // The groups in the order their first files came; a checksum names one only among the files of
    // its size, so each size looks its checksums up apart.
    std::vector<DuplicateGroup> buckets;
    bool budgetSpent = false;
    size_t sizeIndex = 0;
    for (auto& [size, list] : candidates) {
        std::optional<ReadAhead> ahead;
        // After this call the list belongs to this thread: a worker has finished with it or can no
        // longer start on it.
        if (pool)
            ahead = pool->take(sizeIndex, [this] { report(); });
        if (!ahead || ahead->reads.empty())
            prepare(list); // no worker read them, nor put them in order
        ++sizeIndex;
        if (stop.stop_requested())
            return cancelled();
        record.phase = DuplicateProgress::Phase::hashing;
        // What was read ahead counts only where it fits what is left; else the same reads are made
        // here within what is left.
        std::vector<DuplicateFileReader::GroupRead> reads;
        // Results are matched to files by position, so they are used only when there is one for
        // each file.
        if (ahead && ahead->reads.size() == size_t(list.size())) {
            qint64 bytes = 0;
            for (const auto& read : ahead->reads)
                bytes += read.bytes;
            // With a limit of 100 and 70 already counted, 40 bytes read ahead are dropped, and the
            // files are read again with 30 allowed.
            if (bytes <= limits.contentBytes - record.bytesRead)
                reads = std::move(ahead->reads);
        }
        if (reads.empty()) {
            const qint64 before = record.bytesRead;
            reads = reader.readGroup(
                list, rootFd, limits.contentBytes - before,
                [&](qint64 soFar) {
                    record.bytesRead = before + soFar;
                    report();
                },
                pool ? pool->sharing(reader) : DuplicateFileReader::Sharing());
            // The callback moved the total for display only. It goes back because the loop below
            // adds each file's bytes; otherwise they would count twice.
            record.bytesRead = before;
        }
        QHash<QString, size_t> ofChecksum; // to the bucket of this size
        for (qsizetype i = 0; i < list.size(); ++i) {
            const DuplicateFile& file = list.at(i);
            if (stop.stop_requested())
                return cancelled();
            const DuplicateFileReader::GroupRead& read = reads[size_t(i)];
            record.bytesRead += read.bytes;
            if (read.digest && read.digest->isEmpty()) {
                // No other file of this size has these bytes.
            } else if (read.digest) {
                const auto bucket = ofChecksum.constFind(*read.digest);
                // With three equal files, the first has no sameAs and opens the bucket; the others
                // name index 0 and join it. A digest already known without confirmed equality
                // falls through to the issue.
                if (read.sameAs < 0 && bucket == ofChecksum.cend()) {
                    // Stores the index the next line fills. An index stays valid when the vector
                    // grows, which a reference would not.
                    ofChecksum.insert(*read.digest, buckets.size());
                    buckets.push_back(DuplicateGroup{*read.digest, {file}});
                } else if (read.sameAs >= 0 && bucket != ofChecksum.cend() &&
                           buckets[*bucket].files.first() == list.at(read.sameAs)) {
                    buckets[*bucket].files.append(file);
                } else {
                    issue(file.relativePath,
                          QStringLiteral("Matching checksums had different contents. This group needs another scan."));
                }
            } else {
                const DuplicateFailure failure = read.digest.error();
                if (failure.isCancelled())
                    return cancelled();
                issue(file.relativePath, failure.message());
                // Later sizes are no smaller, so the whole pass ends here; the groups already
                // formed still go through the final check.
                if (failure == DuplicateFailure::of(E::budget)) {
                    result.limitReached = true;
                    budgetSpent = true;
                    break;
                }
            }
            ++record.checkedFiles;
            report();
        }
        if (budgetSpent)
            break;
    }


    // Points into the buckets, which must not change until the checks are done.
    std::vector<const DuplicateFile*> grouped;
    for (const DuplicateGroup& bucket : buckets)
        if (bucket.files.size() >= 2)
            for (const DuplicateFile& file : bucket.files)
                grouped.push_back(&file);
    // Stops and joins the pool's workers before checkAll starts threads of its own, so the two
    // sets never run together.
    pool.reset();
    const auto checks = checkAll(scanner.m_deps.ops, grouped, rootFd, threads, stop);
    QList<DuplicateGroup> groups;
    size_t checked = 0;
    for (const DuplicateGroup& bucket : buckets) {
        if (bucket.files.size() < 2)
            continue;
        DuplicateGroup group{bucket.checksum, {}};
        for (const DuplicateFile& file : bucket.files) {
            if (stop.stop_requested())
                return cancelled();
            // Must pass over the buckets exactly as the loop that filled grouped did, and advance
            // for failed files too, or outcomes would be matched to the wrong files.
            if (const auto& check = checks[checked++]; !check) {
                if (check.error().isCancelled())
                    return cancelled();
                issue(file.relativePath, check.error().message());
                continue;
            }
            group.files.append(file);
        }
        // Counted again after the check: a pair with one changed file is no longer a group.
        if (group.files.size() >= 2)
            groups.append(group);
    }
    return groups;
}

// Runs the steps in a fixed order and returns a snapshot only when all of them held. The caller's
// thread does the walk and the grouping, and progress is called on it.
std::expected<DuplicateSnapshot, DuplicateFailure> DuplicateScanner::scan(const SavedFolderReference& reference,
                                                                          const Progress& progress, std::stop_token stop) const {
    if (stop.stop_requested())
        return cancelled();
    const auto resolved = m_deps.access->resolve(reference, stop);
    if (!resolved)
        return std::unexpected(DuplicateFailure::of(resolved.error()));
    const std::optional<bool> local = m_deps.isLocal(*resolved);
    if (!local || !*local)
        return fail(E::localFolderRequired);
    auto fd = openRoot(m_deps.ops, *resolved, reference);
    if (!fd)
        return std::unexpected(fd.error());
    // Stays open through both passes, which reach the files from this descriptor, so renaming the
    // folder meanwhile does not lead them elsewhere.
    Descriptor root(*fd, m_deps.ops);
    // Its device is what the walk compares entries with to recognise mounts.
    const auto rootStatus = m_deps.ops.status(root.get(), {});
    if (!rootStatus)
        return fail(E::rootChanged);

    // Filled by position, so the order has to match that of the Scan members.
    Scan scan{*this, progress, stop, {}, {}, {}, 0, {}, Clock::now()};
    scan.result.startedAt = QDateTime::currentDateTimeUtc();
    {
        // libcrypto's opening and the digest's first fetch are made beside the walk rather than by
        // every reader after it.
        std::jthread fetch([] {
            // The result is dropped, as this only prepares the library; the thread is joined at
            // the end of the block, also when the walk fails.
            if (const auto loaded = crypto())
                (void)sha256(**loaded);
        });
        if (auto walked = scan.walk(root.get(), *rootStatus); !walked)
            return std::unexpected(walked.error());
    }
    auto groups = scan.compare(root.get());
    if (!groups)
        return std::unexpected(groups.error());
    if (stop.stop_requested())
        return cancelled();
    // The folder must still be the one chosen, at the path the scan began with: a folder moved away
    // and replaced by another of its name is found elsewhere, or not at all.
    const auto again = m_deps.access->resolve(reference, stop);
    if (!again) {
        // Only a cancelled lookup counts as cancellation; every other failure means the folder is
        // no longer where it was.
        if (again.error() == FolderFavoritesError::cancelled)
            return cancelled();
        return fail(E::rootChanged);
    }
    if (*again != *resolved)
        return fail(E::rootChanged);

    DuplicateSnapshot& result = scan.result;
    result.root = reference;
    // The path actually scanned replaces the one in the reference, and the report shows it as the
    // root.
    result.root.lastKnownPath = *resolved;
    result.completedAt = QDateTime::currentDateTimeUtc();
    result.groups = DuplicateGroup::inReviewOrder(*groups);
    // Counts all recorded files, including those whose size no other file shares.
    result.fileCount = scan.files.size();
    result.bytesRead = scan.record.bytesRead;
    return result;
}

} // namespace talvorn
