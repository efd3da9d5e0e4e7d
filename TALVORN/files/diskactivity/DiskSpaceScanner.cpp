#include "TALVORN/files/diskactivity/DiskSpaceScanner.h"

#include "TALVORN/files/duplicates/DuplicateScanner.h"
#include "TALVORN/files/favorites/FolderAccessing.h"
#include "TALVORN/files/output/FileOps.h"

#include <QFile>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <vector>

namespace talvorn {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto reportInterval = std::chrono::milliseconds(150);
constexpr int keptIssues = 50;

struct Frame {
    DIR* stream = nullptr;
    QString path;
    bool application = false;
    DiskSpaceSize size;
    bool partial = false;

    Frame(DIR* s, QString p, bool app) : stream(s), path(std::move(p)), application(app) {}
    Frame(Frame&& other) noexcept
        : stream(std::exchange(other.stream, nullptr)), path(std::move(other.path)), application(other.application),
          size(other.size), partial(other.partial) {}
    Frame& operator=(Frame&&) = delete;
    ~Frame() {
        if (stream)
            ::closedir(stream);
    }
};

bool validUtf8(const char* name) {
    auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)decoder.decode(QByteArrayView(name, qsizetype(std::strlen(name))));
    return !decoder.hasError();
}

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
    std::vector<Frame> stack;
    stack.emplace_back(rootStream, QString(), false);
    QList<DiskSpaceEntry> files;
    QList<DiskSpaceEntry> folders;
    const auto issue = [&](const QString& path, const QString& message) {
        ++result.issueCount;
        if (result.issues.size() < keptIssues)
            result.issues.append((path.isEmpty() ? QStringLiteral("Selected folder") : path) + QStringLiteral(": ") + message);
    };
    const auto finishFolder = [&] {
        Frame popped = std::move(stack.back());
        stack.pop_back();
        if (stack.empty())
            return;
        stack.back().size.add(popped.size);
        stack.back().partial = stack.back().partial || popped.partial;
        folders.append(DiskSpaceEntry{popped.path, true, popped.size, popped.partial});
        if (folders.size() >= 4 * limits.largest)
            folders = trimLargest(folders, limits.largest);
    };

    while (!stack.empty()) {
        Frame& top = stack.back();
        if (stop.stop_requested())
            return cancelled();
        if (counts.entries >= limits.entries) {
            for (Frame& frame : stack)
                frame.partial = true;
            result.limitReached = true;
            break;
        }
        errno = 0;
        const dirent* entry = ::readdir(top.stream);
        if (!entry) {
            if (errno != 0) {
                issue(top.path, QStringLiteral("Could not finish reading this folder."));
                top.partial = true;
            }
            finishFolder();
            continue;
        }
        if (!validUtf8(entry->d_name)) {
            issue(top.path, QStringLiteral("An item name could not be decoded."));
            top.partial = true;
            continue;
        }
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        const QByteArray name(entry->d_name);
        const QString nameText = QString::fromUtf8(name);
        const QString path = top.path.isEmpty() ? nameText : top.path + QLatin1Char('/') + nameText;
        ++counts.entries;
        const int folderFd = ::dirfd(top.stream);
        const auto status = ops.status(folderFd, name);
        if (!status) {
            issue(path, QStringLiteral("Could not read metadata; the item may have changed or access was denied."));
            top.partial = true;
            continue;
        }
        if (status->device != root->device) {
            ++result.skippedMounts;
            top.partial = true;
        } else if (S_ISLNK(status->mode)) {
            ++result.skippedLinks;
        } else if (S_ISDIR(status->mode)) {
            ++result.directoryCount;
            if (qint64(stack.size()) >= limits.depth) {
                issue(path, QStringLiteral("Folder depth limit reached."));
                top.partial = true;
                result.limitReached = true;
            } else if (const auto fd = ops.openFolder(folderFd, name); !fd) {
                issue(path, QStringLiteral("Could not open this folder. Check access."));
                top.partial = true;
            } else {
                const auto opened = ops.status(*fd, {});
                if (!opened || opened->device != root->device || opened->inode != status->inode ||
                    opened->birthSeconds != status->birthSeconds || opened->birthNanoseconds != status->birthNanoseconds) {
                    ops.close(*fd);
                    issue(path, QStringLiteral("Folder changed during the scan."));
                    top.partial = true;
                } else if (DIR* stream = ::fdopendir(*fd); !stream) {
                    ops.close(*fd);
                    issue(path, QStringLiteral("Could not read this folder."));
                    top.partial = true;
                } else {
                    const bool application = top.application || nameText.toLower().endsWith(QStringLiteral(".app"));
                    stack.emplace_back(stream, path, application); // `top` is not used past this point
                }
            }
        } else if (S_ISREG(status->mode)) {
            const qint64 logical = std::max<qint64>(0, status->size);
            qint64 allocated = 0;
            bool overflowed = false;
            if (status->blocks > 0 && __builtin_mul_overflow(status->blocks, qint64(512), &allocated)) {
                allocated = std::numeric_limits<qint64>::max();
                overflowed = true;
            }
            DiskSpaceSize size;
            size.add(logical, std::max<qint64>(0, allocated), status->blocks < 0 ? 1 : 0, overflowed);
            Frame& current = stack.back();
            ++counts.files;
            result.size.add(size);
            current.size.add(size);
            result.categories[classifyContent(nameText, current.application)].add(size);
            files.append(DiskSpaceEntry{path, false, size, false});
            if (files.size() >= 4 * limits.largest)
                files = trimLargest(files, limits.largest);
        } else {
            ++result.skippedSpecial;
        }
        counts.logicalBytes = result.size.logical;
        if (counts.entries % 256 == 0 && Clock::now() - lastReport >= reportInterval) {
            if (progress)
                progress(counts);
            lastReport = Clock::now();
        }
    }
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
    result.files = trimLargest(files, limits.largest);
    result.directories = trimLargest(folders, limits.largest);
    return result;
}

} // namespace talvorn
