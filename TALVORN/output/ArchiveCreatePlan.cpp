/*
 * Records chosen files and folders as a flat, sorted list of stamped entries, and later reads
 * single entries back if they still match. Capturing checks each chosen path, walks folders
 * through open descriptors and adds every item to one shared plan, so the limits apply to the
 * whole choice. Reading back starts again from the root's bookmark, descends name by name and
 * compares stamps before and after the content is read. Both directions stop at the first error
 * and return no partial result. They block on the file system and take a cancellation check.
 */
#include "TALVORN/output/ArchiveCreatePlan.h"

#include "platform/files/FileDescriptor.h"

#include "TALVORN/output/ArchiveDestination.h"
#include "TALVORN/output/ArchiveEntryPaths.h"
#include "TALVORN/output/ArchiveFileSink.h"
#include "TALVORN/output/FileOps.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace talvorn {

namespace {

using Unexpected = std::unexpected<ArchiveError>;

using Descriptor = platform::FileDescriptor;

// Working state of one capture. The same object serves all chosen roots, which is how the entry
// count and byte total carry over from one root to the next.
struct Capture {
    FileOps& ops;
    const ArchiveCancellation& cancellation;
    ArchiveCreatePlan plan;

    // Must run before the entry is appended: with 4999 entries present one more is accepted, with
    // 5000 it is refused. Folders use up an entry but add no bytes.
    std::expected<void, ArchiveError> count(const ArchiveStamp& stamp)
    {
        if (plan.entries.size() >= ArchiveCreatePlan::maximumEntries)
            return Unexpected(ArchiveError::limit());
        if (stamp.directory)
            return {};
        // The single-file limit is tested first, which keeps the sum far from overflow. Four files
        // of 134217728 bytes reach the total of 536870912 exactly and pass; one further byte is
        // refused.
        if (stamp.size > ArchiveCreatePlan::fileLimit || plan.totalBytes + stamp.size > ArchiveCreatePlan::totalLimit)
            return Unexpected(ArchiveError::limit());
        plan.totalBytes += stamp.size;
        return {};
    }

    // Adds everything below an open folder, depth first. Items are looked up relative to the
    // folder's descriptor, so renaming a parent meanwhile cannot redirect the walk. Each nested
    // level keeps its own descriptors open until it returns.
    std::expected<void, ArchiveError> walk(int folderFd, const QString& folderPath, const ArchiveSourceRoot& root,
                                           const QString& relativePrefix, const QString& archivePrefix)
    {
        // closedir also closes the descriptor it was given, while the caller still needs folderFd
        // to stamp the folder after the walk. The stream therefore gets a duplicate, which has to
        // be closed by hand only if fdopendir fails.
        const auto copy = ops.duplicate(folderFd);
        if (!copy)
            return Unexpected(ArchiveError::inaccessible());
        DIR* stream = ::fdopendir(*copy);
        if (!stream) {
            ops.close(*copy);
            return Unexpected(ArchiveError::inaccessible());
        }
        struct CloseStream {
            void operator()(DIR* d) const { ::closedir(d); }
        };
        std::unique_ptr<DIR, CloseStream> owned(stream);
        if (isCancelled(cancellation))
            return Unexpected(ArchiveError::cancelled());
        for (;;) {
            // readdir returns null both at the end and on an error, and only errno tells them
            // apart. It is cleared on every round because the calls in the loop body may have set
            // it.
            errno = 0;
            const dirent* item = ::readdir(stream);
            if (!item) {
                if (errno != 0)
                    return Unexpected(ArchiveError::inaccessible());
                return {};
            }
            const QByteArray raw(item->d_name);
            // Stateless decoding reports a sequence cut off at the end of the name as an error
            // instead of waiting for more bytes. Such a name cannot be shown, so the error carries
            // the folder's path.
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString name = utf8.decode(raw);
            if (utf8.hasError())
                return Unexpected(ArchiveError::unsupportedSource(archivePrefix));
            // Finder's .DS_Store and the "._" companion files are left out and do not count
            // towards the limits. This applies only below a root; a chosen item with such a name
            // is not filtered.
            if (name == QLatin1String(".") || name == QLatin1String("..") || name == QLatin1String(".DS_Store")
                || name.startsWith(QLatin1String("._")))
                continue;
            const QString archivePath = archivePrefix + QLatin1Char('/') + name;
            const QString relativePath = relativePrefix.isEmpty() ? name : relativePrefix + QLatin1Char('/') + name;
            // The item is stamped by name, opened, then stamped again through the descriptor.
            // Unequal stamps mean that the name led to something else in between.
            auto byName = ArchiveStamp::ofName(ops, folderFd, raw);
            if (!byName)
                return Unexpected(byName.error());
            if (!sanitizedArchiveEntryPath(archivePath, byName->directory))
                return Unexpected(ArchiveError::unsafePath(archivePath));
            // A volume mounted inside the chosen folder has another device number, so the capture
            // fails there instead of crossing into it.
            if (byName->device != root.stamp.device)
                return Unexpected(ArchiveError::unsupportedSource(archivePath));
            const auto opened = ops.openForReading(folderFd, raw);
            if (!opened)
                return Unexpected(ArchiveError::unsupportedSource(archivePath));
            Descriptor child(*opened, ops);
            const auto stamp = ArchiveStamp::ofDescriptor(ops, child.get());
            if (!stamp || !(*stamp == *byName))
                return Unexpected(ArchiveError::unsupportedSource(archivePath));
            const QString childPath = folderPath + QLatin1Char('/') + name;
            if (auto local = checkSourceItem(childPath); !local)
                return local;
            if (auto counted = count(*stamp); !counted)
                return counted;
            // Folders are recorded too, so an empty one still has an entry.
            plan.entries.append(ArchiveSourceEntry{root.id, relativePath, archivePath, *stamp});
            if (stamp->directory) {
                if (auto walked = walk(child.get(), childPath, root, relativePath, archivePath); !walked)
                    return walked;
                // The folder's stamp must be the same after its contents were listed; otherwise
                // the list could mix two states of the folder.
                const auto after = ArchiveStamp::ofDescriptor(ops, child.get());
                if (!after || !(*after == *stamp))
                    return Unexpected(ArchiveError::changed());
            }
            if (isCancelled(cancellation))
                return Unexpected(ArchiveError::cancelled());
        }
    }
};

} // namespace

qint64 ArchiveCreatePlan::fileCount() const
{
    return std::count_if(entries.cbegin(), entries.cend(), [](const ArchiveSourceEntry& e) { return !e.stamp.directory; });
}

// Stamps the file before and after reading and also compares the byte count, so a file that
// shrinks, grows or is rewritten meanwhile gives an error rather than mixed content.
std::expected<QByteArray, ArchiveError> readWholeFile(FileOps& ops, int fd, qint64 limit,
                                                      const ArchiveCancellation& cancellation)
{
    const auto first = ArchiveStamp::ofDescriptor(ops, fd);
    if (!first)
        return Unexpected(first.error());
    if (first->directory || first->size < 0 || first->size > limit)
        return Unexpected(ArchiveError::limit());
    QByteArray contents;
    contents.reserve(first->size);
    const auto read = readBlocks<ArchiveError>(
        ops, fd, cancellation, [&](const char* data, qint64 size, qint64 soFar) -> std::expected<void, ArchiveError> {
            // The size was checked before reading, but the file may grow since then; the running
            // count stops it from filling memory.
            if (soFar > limit)
                return Unexpected(ArchiveError::limit());
            contents.append(data, size);
            return {};
        });
    if (!read)
        return Unexpected(read.error());
    const auto again = ArchiveStamp::ofDescriptor(ops, fd);
    if (!again || !(*again == *first) || contents.size() != first->size)
        return Unexpected(ArchiveError::changed());
    return contents;
}

std::expected<ArchiveCreatePlan, ArchiveError> ArchiveCreatePlan::capture(FileOps& ops, const QStringList& paths,
                                                                          const ArchiveCancellation& cancellation)
{
    if (paths.isEmpty() || paths.size() > maximumRoots)
        return Unexpected(ArchiveError::limit());
    Capture capture{ops, cancellation, {}};
    for (const QString& chosen : paths) {
        if (isCancelled(cancellation))
            return Unexpected(ArchiveError::cancelled());
        if (!chosen.startsWith(QLatin1Char('/')))
            return Unexpected(ArchiveError::inaccessible());
        // Removes a trailing slash, without which fileName() below would be empty: "/a/b/" becomes
        // "/a/b" and is named "b".
        const QString path = QDir::cleanPath(chosen);
        const auto first = ArchiveStamp::ofPath(ops, path);
        if (!first)
            return Unexpected(first.error());
        const auto opened = ops.openForReading(AT_FDCWD, path.toUtf8());
        if (!opened)
            return Unexpected(ArchiveError::inaccessible());
        Descriptor item(*opened, ops);
        // As in the walk, the opened item must be the one that was stamped by path.
        const auto stamp = ArchiveStamp::ofDescriptor(ops, item.get());
        if (!stamp || !(*stamp == *first))
            return Unexpected(ArchiveError::changed());
        if (auto local = checkSourceItem(path); !local)
            return Unexpected(local.error());
        const QByteArray bookmark = ArchiveDestination::referenceBookmark(path, *stamp);
        if (bookmark.size() > ArchiveDestination::maximumBookmarkBytes)
            return Unexpected(ArchiveError::limit());
        // The fresh id ties each entry to its root, even when two roots have the same name.
        const ArchiveSourceRoot root{QUuid::createUuid(), bookmark, path, *stamp};
        capture.plan.roots.append(root);
        const QString name = QFileInfo(path).fileName();
        if (auto safe = sanitizedArchiveEntryPath(name, stamp->directory); !safe)
            return Unexpected(safe.error());
        if (auto counted = capture.count(*stamp); !counted)
            return Unexpected(counted.error());
        // The empty relative path marks the root itself; verifySources then skips the descent.
        capture.plan.entries.append(ArchiveSourceEntry{root.id, QString(), name, *stamp});
        if (stamp->directory) {
            if (auto walked = capture.walk(item.get(), path, root, QString(), name); !walked)
                return Unexpected(walked.error());
            const auto after = ArchiveStamp::ofDescriptor(ops, item.get());
            if (!after || !(*after == *stamp))
                return Unexpected(ArchiveError::changed());
        }
    }
    // Archive paths start with the root's name, not its folder, so /a/notes.txt and /b/notes.txt
    // both become notes.txt. Such a clash between roots can only be seen once all of them are
    // captured.
    QList<ArchiveEntryPathItem> names;
    for (const ArchiveSourceEntry& entry : capture.plan.entries)
        names.append({entry.archivePath, entry.stamp.directory});
    if (auto unique = uniqueArchiveEntryPaths(names, cancellation); !unique)
        return Unexpected(unique.error());
    // Composed and decomposed spellings of a letter sort alike. A folder comes before its
    // contents, but these need not follow directly: "a", "a-b", "a/c" is a possible order, because
    // "-" sorts before "/".
    std::stable_sort(capture.plan.entries.begin(), capture.plan.entries.end(),
                     [](const ArchiveSourceEntry& a, const ArchiveSourceEntry& b) {
                         return a.archivePath.normalized(QString::NormalizationForm_C)
                             < b.archivePath.normalized(QString::NormalizationForm_C);
                     });
    capture.plan.capturedAt = QDateTime::currentDateTime();
    return capture.plan;
}

std::expected<ArchiveCreatePlan::Source, ArchiveError>
ArchiveCreatePlan::verifySources(FileOps& ops, const ArchiveSourceEntry& entry, const ArchiveSourceRoot& root,
                                 const ArchiveCancellation& cancellation)
{
    // Guards against pairing an entry with the wrong root, whose bookmark would lead elsewhere.
    if (entry.rootID != root.id)
        return Unexpected(ArchiveError::changed());
    // The location comes from the bookmark, not from root.path, which may be out of date.
    const auto path = ArchiveDestination::resolve(root.bookmark);
    if (!path)
        return Unexpected(path.error());
    const auto byPath = ArchiveStamp::ofPath(ops, *path);
    if (!byPath || !byPath->sameItem(root.stamp))
        return Unexpected(byPath ? ArchiveError::changed() : byPath.error());
    const auto opened = ops.openForReading(AT_FDCWD, path->toUtf8());
    if (!opened)
        return Unexpected(ArchiveError::inaccessible());
    Descriptor current(*opened, ops);
    const auto rootStamp = ArchiveStamp::ofDescriptor(ops, current.get());
    // A folder root only has to be the same item, since changes elsewhere in it do not concern
    // this entry. A file root is the entry itself and must match its stamp in full.
    if (!rootStamp || !rootStamp->sameItem(root.stamp) || (!root.stamp.directory && !(*rootStamp == root.stamp)))
        return Unexpected(ArchiveError::changed());
    if (!entry.relativePath.isEmpty()) {
        if (!root.stamp.directory)
            return Unexpected(ArchiveError::changed());
        const auto components = sanitizedArchiveEntryPath(entry.relativePath, false);
        if (!components)
            return Unexpected(components.error());
        // For "img/icons/a.png", img and icons are opened as folders and a.png for reading, each
        // relative to the one before. The device is checked by name before opening and again on
        // the opened item.
        for (qsizetype i = 0; i < components->size(); ++i) {
            const QByteArray name = components->at(i).toUtf8();
            const auto status = ops.status(current.get(), name);
            if (!status)
                return Unexpected(ArchiveError::inaccessible());
            const auto kind = ArchiveStamp::fromStatus(*status);
            if (!kind)
                return Unexpected(kind.error());
            if (kind->device != root.stamp.device)
                return Unexpected(ArchiveError::changed());
            const bool last = i + 1 == components->size();
            const auto next = last ? ops.openForReading(current.get(), name) : ops.openFolder(current.get(), name);
            if (!next)
                return Unexpected(ArchiveError::changed());
            // The parent may be given up only now, because the child had to be opened relative to
            // it.
            current.reset(*next);
            const auto nextStamp = ArchiveStamp::ofDescriptor(ops, current.get());
            if (!nextStamp)
                return Unexpected(nextStamp.error());
            if (nextStamp->device != root.stamp.device)
                return Unexpected(ArchiveError::changed());
        }
    }
    const auto finalStamp = ArchiveStamp::ofDescriptor(ops, current.get());
    if (!finalStamp || !(*finalStamp == entry.stamp))
        return Unexpected(ArchiveError::changed());
    const auto quarantine = readQuarantine(ops, current.get());
    if (!quarantine)
        return Unexpected(quarantine.error());
    // A failed status query leaves the mode at 0 and does not fail the read.
    const auto status = ops.status(current.get(), QByteArray());
    const quint32 mode = status ? status->mode : 0;
    if (entry.stamp.directory)
        return Source{QByteArray(), *quarantine, mode};
    auto contents = readWholeFile(ops, current.get(), fileLimit, cancellation);
    if (!contents)
        return Unexpected(contents.error());
    // readWholeFile only shows that the file held still while being read; this compares it with
    // the captured stamp. The quarantine mark is read a second time so that the returned mark and
    // bytes belong together.
    const auto after = ArchiveStamp::ofDescriptor(ops, current.get());
    const auto quarantineAgain = readQuarantine(ops, current.get());
    if (!after || !(*after == entry.stamp) || contents->size() != entry.stamp.size || !quarantineAgain
        || *quarantineAgain != *quarantine)
        return Unexpected(ArchiveError::changed());
    return Source{*contents, *quarantine, mode};
}

} // namespace talvorn
