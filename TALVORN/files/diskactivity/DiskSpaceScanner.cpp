#include "TALVORN/files/diskactivity/DiskSpaceScanner.h"

#include "TALVORN/files/diskactivity/FolderReadAhead.h"
#include "TALVORN/files/duplicates/DuplicateScanner.h"
#include "TALVORN/files/duplicates/FileNameText.h"
#include "TALVORN/vocabulary/FolderAccessing.h"
#include "TALVORN/output/FileOps.h"

#include <QFile>
#include <QSet>

#include <algorithm>
#include <array>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <thread>
#include <sys/stat.h>
#include <vector>

namespace talvorn {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto reportInterval = std::chrono::milliseconds(150);
constexpr int keptIssues = 50;

struct Listing;

// One name a folder's read gave, with what its metadata said; the walk's order is the read's order.
// Plain data: the name lies in its listing's buffer of names, so a read makes no string per entry.
struct Item {
    enum class Kind : quint8 { noStatus, otherDevice, link, folder, tooDeep, file, special };
    Kind kind = Kind::special;
    DiskContentCategory category = DiskContentCategory::other; // a file's
    quint32 nameAt = 0;
    quint32 nameSize = 0;
    DiskSpaceSize size;
    std::unique_ptr<Listing> child;
};

struct Listing : FolderListingBase<Item> {
    // The folder is, or lies inside, one whose name ends in ".app": its files are applications.
    bool application = false;

    // The name as lossless text: bytes that are not UTF-8 are kept, so the path leads back to the file.
    QString textOf(const Item& item) const { return fileNameText(nameOf(item)); }
};

// What a read makes of one entry: its metadata, read relative to the open folder, sorted into the
// kinds the walk counts, with a subfolder on the scanned volume within the depth limit to read next.
struct EntryReading {
    FileOps& ops;
    quint64 device;
    qint64 depthLimit;

    void operator()(Listing& listing, const std::shared_ptr<FolderHandle>& handle, QByteArrayView name) const {
        using Kind = Item::Kind;
        Item item;
        listing.keepName(item, name);
        // The record's name is the read's own, which ends in a NUL as the call needs: nothing is copied.
        const auto status = ops.status(handle->fd(), QByteArray::fromRawData(name.data(), name.size()));
        if (!status) {
            item.kind = Kind::noStatus;
        } else if (status->device != device) {
            item.kind = Kind::otherDevice;
        } else if (S_ISLNK(status->mode)) {
            item.kind = Kind::link;
        } else if (S_ISDIR(status->mode)) {
            if (listing.level >= depthLimit) {
                item.kind = Kind::tooDeep;
            } else {
                item.kind = Kind::folder;
                item.child = std::make_unique<Listing>();
                item.child->parent = handle;
                item.child->name = name.toByteArray();
                item.child->seen = *status;
                item.child->level = listing.level + 1;
                item.child->application =
                    listing.application || fileNameText(name).toLower().endsWith(QStringLiteral(".app"));
            }
        } else if (S_ISREG(status->mode)) {
            item.kind = Kind::file;
            item.category = classifyContent(name, listing.application);
            const qint64 logical = std::max<qint64>(0, status->size);
            qint64 allocated = 0;
            bool overflowed = false;
            if (status->blocks > 0 && __builtin_mul_overflow(status->blocks, qint64(512), &allocated)) {
                allocated = std::numeric_limits<qint64>::max();
                overflowed = true;
            }
            item.size.add(logical, std::max<qint64>(0, allocated), status->blocks < 0 ? 1 : 0, overflowed);
        } else {
            item.kind = Kind::special;
        }
        listing.items.push_back(std::move(item));
    }
};

using ParallelReading = FolderReadAhead<Listing, EntryReading>;

// The `limit`th entry of each ranking among `entries`, which hold both rankings' first `limit`: an
// entry that sorts after both can never rank. None while the rankings are not full.
struct RankingFloor {
    std::optional<DiskSpaceEntry> logical;
    std::optional<DiskSpaceEntry> allocated;

    static RankingFloor of(const QList<DiskSpaceEntry>& entries, qint64 limit) {
        RankingFloor floor;
        if (limit <= 0 || entries.size() < limit)
            return floor;
        std::vector<qsizetype> order(size_t(entries.size()));
        for (DiskSpaceMetric metric : {DiskSpaceMetric::logical, DiskSpaceMetric::allocated}) {
            for (qsizetype i = 0; i < entries.size(); ++i)
                order[size_t(i)] = i;
            std::nth_element(order.begin(), order.begin() + (limit - 1), order.end(), [&](qsizetype a, qsizetype b) {
                return DiskSpaceEntry::ordering(entries[a], entries[b], metric);
            });
            (metric == DiskSpaceMetric::logical ? floor.logical : floor.allocated) = entries[order[size_t(limit - 1)]];
        }
        return floor;
    }
    // Whether a file of `size` may rank; `path` is asked for only when its size ties a floor's.
    template <typename Path> bool admits(const DiskSpaceSize& size, const Path& path) const {
        if (!logical || !allocated || size.logical > logical->size.logical || size.allocated > allocated->size.allocated)
            return true;
        if (size.logical < logical->size.logical && size.allocated < allocated->size.allocated)
            return false;
        const DiskSpaceEntry entry{path(), false, size, false};
        return DiskSpaceEntry::ordering(entry, *logical, DiskSpaceMetric::logical) ||
               DiskSpaceEntry::ordering(entry, *allocated, DiskSpaceMetric::allocated);
    }
};

struct Frame {
    Listing* listing = nullptr;
    size_t next = 0;
    QString path;
    DiskSpaceSize size;
    bool partial = false;
};

} // namespace

DiskSpaceScanner::DiskSpaceScanner(Dependencies dependencies) : m_deps(std::move(dependencies)) {
    if (!m_deps.isLocal)
        m_deps.isLocal = &DuplicateScanner::mountTableLocality;
}

QList<DiskSpaceEntry> DiskSpaceScanner::trimLargest(const QList<DiskSpaceEntry>& entries, qint64 limit) {
    // Only the first `limit` of each ranking are kept: a partial sort of positions, not of the entries.
    const auto ranked = [&](DiskSpaceMetric metric) {
        std::vector<qsizetype> order(size_t(entries.size()));
        for (qsizetype i = 0; i < entries.size(); ++i)
            order[size_t(i)] = i;
        const auto kept = order.begin() + std::min<qsizetype>(limit, entries.size());
        std::partial_sort(order.begin(), kept, order.end(), [&](qsizetype a, qsizetype b) {
            return DiskSpaceEntry::ordering(entries[a], entries[b], metric);
        });
        order.erase(kept, order.end());
        return order;
    };
    QList<DiskSpaceEntry> result;
    QSet<QString> paths;
    for (DiskSpaceMetric metric : {DiskSpaceMetric::logical, DiskSpaceMetric::allocated})
        for (qsizetype index : ranked(metric))
            if (!paths.contains(entries[index].relativePath)) {
                paths.insert(entries[index].relativePath);
                result.append(entries[index]);
            }
    return result;
}

std::expected<DiskSpaceSnapshot, DiskSpaceFailure> DiskSpaceScanner::scan(const SavedFolderReference& reference,
                                                                          const Progress& progress, std::stop_token stop) const {
    using E = DiskSpaceError;
    const auto failed = [](E error) { return std::unexpected(DiskSpaceFailure::of(error)); };
    const auto cancelled = [] { return std::unexpected(DiskSpaceFailure{}); };
    if (stop.stop_requested())
        return cancelled();
    const auto resolved = m_deps.access->resolve(reference, stop);
    if (!resolved)
        return std::unexpected(DiskSpaceFailure::of(resolved.error()));
    const auto local = m_deps.isLocal(*resolved);
    if (!local || !*local)
        return failed(E::localFolderRequired);
    FileOps& ops = m_deps.ops;
    const auto rootFd = ops.openFolder(AT_FDCWD, QFile::encodeName(*resolved));
    if (!rootFd)
        return failed(E::cannotReadFolder);
    const auto root = ops.status(*rootFd, {});
    if (!root || root->inode != reference.identity.inode || root->birthSeconds != reference.identity.birthSeconds ||
        root->birthNanoseconds != reference.identity.birthNanoseconds) {
        ops.close(*rootFd);
        return failed(E::rootChanged);
    }
    DIR* rootStream = ::fdopendir(*rootFd);
    if (!rootStream) {
        ops.close(*rootFd);
        return failed(E::cannotReadFolder);
    }

    const Limits& limits = m_deps.limits;
    DiskSpaceSnapshot result;
    result.startedAt = QDateTime::currentDateTimeUtc();
    result.largestLimit = limits.largest;
    DiskSpaceProgress counts;
    auto lastReport = Clock::now();
    // The workers read folders ahead of the walk, at most a limit's worth of entries ahead; the walk
    // itself takes the entries in each folder's own order, so every total, list, issue and cut is the
    // one a walk on one thread gives.
    const int threads = limits.threads > 0 ? limits.threads : int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    Listing rootListing;
    rootListing.handle = std::make_shared<FolderHandle>(rootStream);
    ParallelReading reading(ops, root->device, std::max<qint64>(limits.entries, 20000), stop,
                            EntryReading{ops, root->device, limits.depth});
    reading.need(rootListing);
    reading.start(threads - 1);
    std::vector<Frame> stack;
    stack.push_back(Frame{&rootListing, 0, QString(), {}, false});
    // Per category, kept in the map at the end: only those met get an entry.
    std::array<DiskSpaceSize, size_t(DiskContentCategory::other) + 1> categories{};
    std::array<bool, size_t(DiskContentCategory::other) + 1> met{};
    QList<DiskSpaceEntry> files;
    RankingFloor fileFloor;
    QList<DiskSpaceEntry> folders;
    const auto issue = [&](const QString& path, const QString& message) {
        ++result.issueCount;
        if (result.issues.size() < keptIssues)
            result.issues.append((path.isEmpty() ? QStringLiteral("Selected folder") : shownFileName(path)) + QStringLiteral(": ") + message);
    };
    const auto finishFolder = [&] {
        Frame popped = std::move(stack.back());
        stack.pop_back();
        reading.walked(qint64(popped.listing->items.size()));
        std::vector<Item>().swap(popped.listing->items); // its subfolders are walked: their listings go too
        if (stack.empty())
            return;
        stack.back().size.add(popped.size);
        stack.back().partial = stack.back().partial || popped.partial;
        folders.append(DiskSpaceEntry{popped.path, true, popped.size, popped.partial});
        if (folders.size() >= 4 * limits.largest)
            folders = trimLargest(folders, limits.largest);
    };

    using Kind = Item::Kind;
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (stop.stop_requested())
            return cancelled();
        if (counts.entries >= limits.entries && top.next < top.listing->items.size()) {
            for (Frame& frame : stack)
                frame.partial = true;
            result.limitReached = true;
            break;
        }
        Listing& listing = *top.listing;
        if (top.next == listing.items.size()) {
            if (listing.readError) {
                issue(top.path, QStringLiteral("Could not finish reading this folder."));
                top.partial = true;
            }
            finishFolder();
            continue;
        }
        Item& item = listing.items[top.next++];
        // Most files never rank and raise no issue: their path is not made.
        const QString parentPath = top.path;
        const auto pathOf = [&] {
            const QString name = listing.textOf(item);
            return parentPath.isEmpty() ? name : parentPath + QLatin1Char('/') + name;
        };
        ++counts.entries;
        switch (item.kind) {
        case Kind::noStatus:
            issue(pathOf(), QStringLiteral("Could not read metadata; the item may have changed or access was denied."));
            top.partial = true;
            break;
        case Kind::otherDevice:
            ++result.skippedMounts;
            top.partial = true;
            break;
        case Kind::link: ++result.skippedLinks; break;
        case Kind::tooDeep:
            ++result.directoryCount;
            issue(pathOf(), QStringLiteral("Folder depth limit reached."));
            top.partial = true;
            result.limitReached = true;
            break;
        case Kind::folder: {
            ++result.directoryCount;
            Listing& child = *item.child;
            reading.need(child);
            switch (child.opened) {
            case Listing::Opened::cannotOpen:
                issue(pathOf(), QStringLiteral("Could not open this folder. Check access."));
                top.partial = true;
                break;
            case Listing::Opened::changed:
                issue(pathOf(), QStringLiteral("Folder changed during the scan."));
                top.partial = true;
                break;
            case Listing::Opened::cannotRead:
                issue(pathOf(), QStringLiteral("Could not read this folder."));
                top.partial = true;
                break;
            case Listing::Opened::yes: {
                stack.push_back(Frame{&child, 0, pathOf(), {}, false}); // `top` is not used past this point
                break;
            }
            }
            break;
        }
        case Kind::file: {
            Frame& current = stack.back();
            ++counts.files;
            result.size.add(item.size);
            current.size.add(item.size);
            categories[size_t(item.category)].add(item.size);
            met[size_t(item.category)] = true;
            if (fileFloor.admits(item.size, pathOf)) {
                files.append(DiskSpaceEntry{pathOf(), false, item.size, false});
                if (files.size() >= 4 * limits.largest) {
                    files = trimLargest(files, limits.largest);
                    fileFloor = RankingFloor::of(files, limits.largest);
                }
            }
            break;
        }
        case Kind::special: ++result.skippedSpecial; break;
        }
        counts.logicalBytes = result.size.logical;
        if (counts.entries % 256 == 0 && Clock::now() - lastReport >= reportInterval) {
            if (progress)
                progress(counts);
            lastReport = Clock::now();
        }
    }
    reading.finish();
    while (!stack.empty())
        finishFolder();
    if (stop.stop_requested())
        return cancelled();
    const auto again = m_deps.access->resolve(reference, stop);
    if (!again)
        return std::unexpected(again.error() == FolderFavoritesError::cancelled ? DiskSpaceFailure{}
                                                                                : DiskSpaceFailure::of(E::rootChanged));
    if (*again != *resolved)
        return failed(E::rootChanged);
    counts.logicalBytes = result.size.logical;
    if (progress)
        progress(counts);
    result.root = reference;
    result.root.lastKnownPath = *resolved;
    result.completedAt = QDateTime::currentDateTimeUtc();
    result.fileCount = counts.files;
    for (size_t category = 0; category < categories.size(); ++category)
        if (met[category])
            result.categories.insert(DiskContentCategory(category), categories[category]);
    result.files = trimLargest(files, limits.largest);
    result.directories = trimLargest(folders, limits.largest);
    return result;
}

} // namespace talvorn
