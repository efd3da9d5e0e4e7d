/*
 * Builds an output under a working name beside its final place, then either renames it into place
 * or takes it apart again. Calls run in the order `open`, `makeDirectory` for a folder output,
 * `writeFile` and `makeEntryFolder`, then `commit` or `discard`. New files and sub-folders leave
 * receipts, which `commit` walks forwards to prove the items and `discard` backwards to remove
 * them. Inside a folder output, items are reached through `openDirectory`, which checks the way
 * against the stamps in `m_directories`. `m_createdRoot`, `m_outputStamp` and `m_committed` record
 * how far the output has come.
 */
#include "TALVORN/output/ArchiveOutputWriter.h"

#include "platform/files/FileDescriptor.h"

#include "TALVORN/output/ArchiveEntryPaths.h"
#include "TALVORN/output/ArchiveFileSink.h"
#include "TALVORN/output/ArchiveWorkingNames.h"
#include "TALVORN/output/FileOps.h"

#include <cerrno>
#include <fcntl.h>

#include <algorithm>
#include <vector>

namespace talvorn {

namespace {

// Like any program's new items: the user's umask decides who else may read them.
constexpr quint32 folderMode = 0777;

QByteArray encoded(const QString& name)
{
    return name.toUtf8();
}

// For "a.txt" this gives "._a.txt". The prefix adds two bytes, so a 253-byte name still has a
// companion within a 255-byte limit, while a 254-byte one does not; `requireAbsent` allows for
// that.
QString companion(const QString& name)
{
    return QStringLiteral("._") + name;
}

// Closes a descriptor on every way out of a scope.
using Descriptor = platform::FileDescriptor;

// A folder that cannot be flushed (EINVAL, EOPNOTSUPP) offers nothing to wait for.
std::expected<void, ArchiveError> syncFolder(FileOps& ops, int fd)
{
    const auto synced = ops.sync(fd);
    if (!synced && synced.error() != EINVAL && synced.error() != EOPNOTSUPP)
        return std::unexpected(ArchiveError::writeFailed());
    return {};
}

} // namespace

ArchiveOutputWriter::ArchiveOutputWriter(FileOps& ops, ArchiveCancellation cancellation)
    : m_ops(ops)
    , m_cancellation(std::move(cancellation))
{
}

// The kept chain holds its own descriptors below the output folder and is closed with the rest.
// Nothing is removed from the disk here: an output neither committed nor discarded stays under its
// working name, and so does its note.
ArchiveOutputWriter::~ArchiveOutputWriter()
{
    forgetChain();
    m_ops.close(m_root);
    m_ops.close(m_parent);
}

std::expected<std::unique_ptr<ArchiveOutputWriter>, ArchiveError>
ArchiveOutputWriter::open(FileOps& ops, const ArchiveDestination& destination, const QString& name, bool folder,
                          std::optional<QByteArray> quarantine, bool appendsZIPExtension, qint64 fileLimit,
                          ArchiveCancellation cancellation, const ArchiveWorkingNames* workingNames)
{
    // The writer exists before anything is opened, so once `m_parent` is set each early return
    // closes it through the destructor.
    std::unique_ptr<ArchiveOutputWriter> writer(new ArchiveOutputWriter(ops, std::move(cancellation)));
    writer->m_fileLimit = fileLimit;
    const auto parentPath = ArchiveDestination::resolve(destination.bookmark);
    if (!parentPath)
        return std::unexpected(parentPath.error());
    const auto pathStamp = ArchiveStamp::ofPath(ops, *parentPath);
    if (!pathStamp)
        return std::unexpected(pathStamp.error());
    // The path is resolved anew from the bookmark, so it may now lead to another folder than the
    // one stamped when the destination was chosen.
    if (!pathStamp->directory || !destination.stamp.directory || !pathStamp->sameItem(destination.stamp))
        return std::unexpected(ArchiveError::changed());
    const auto parent = ops.openFolder(AT_FDCWD, parentPath->toUtf8());
    if (!parent)
        return std::unexpected(ArchiveError::changed());
    writer->m_parent = *parent;
    // The folder could be swapped between the stamp of its path and the opening, so the descriptor
    // itself is proved too. Later work goes through this descriptor and not through the path.
    const auto openStamp = ArchiveStamp::ofDescriptor(ops, *parent);
    if (!openStamp || !openStamp->sameItem(destination.stamp))
        return std::unexpected(ArchiveError::changed());
    const auto settled = archiveOutputName(name, appendsZIPExtension && !folder);
    if (!settled)
        return std::unexpected(ArchiveError::unsafePath(name));
    // This check only fails early, before any work is done. The name can still be taken while the
    // output is being written, which the rename in `publish` settles.
    if (auto free = writer->requireAbsent(*parent, *settled); !free)
        return std::unexpected(free.error());
    if (auto free = writer->requireAbsent(*parent, companion(*settled)); !free)
        return std::unexpected(free.error());
    writer->m_name = *settled;
    writer->m_workingName = ArchiveWorkingNames::workingName(*settled);
    writer->m_workingNames = workingNames;
    writer->m_folder = folder;
    writer->m_quarantine = std::move(quarantine);
    writer->m_parentPath = *parentPath;
    writer->m_parentStamp = *pathStamp;
    return writer;
}

// Only ENOENT and ENAMETOOLONG count as absent. Any other failure, such as EACCES, is answered
// like a taken name, because the name could not be shown to be free.
std::expected<void, ArchiveError> ArchiveOutputWriter::requireAbsent(int folderFd, const QString& name)
{
    const auto status = m_ops.status(folderFd, encoded(name));
    // A companion name longer than the file system allows cannot exist, so it does not take the name
    // of a 254- or 255-byte file.
    if (status || (status.error() != ENOENT && status.error() != ENAMETOOLONG))
        return std::unexpected(ArchiveError::destinationExists());
    return {};
}

std::expected<void, ArchiveError> ArchiveOutputWriter::applyQuarantine(int fd)
{
    // This sink serves only to set the mark on a folder: no bytes go through it, and it is given
    // no cancellation.
    ArchiveFileSink sink(m_ops, fd);
    return sink.applyQuarantine(m_quarantine);
}

std::expected<void, ArchiveError> ArchiveOutputWriter::makeDirectory()
{
    // The three conditions refuse a file output, a second call, and a call after an earlier one
    // that made the folder but failed later on.
    if (!m_folder || m_root != -1 || m_createdRoot)
        return std::unexpected(ArchiveError::writeFailed());
    if (auto noted = noteWorkingName(); !noted)
        return noted;
    if (const auto made = m_ops.makeFolder(m_parent, encoded(m_workingName), folderMode); !made) {
        return std::unexpected(made.error() == EEXIST ? ArchiveError::destinationExists()
                                                      : ArchiveError::writeFailed(made.error()));
    }
    // Set before the stamp is taken: if stamping fails, `discard` then knows that something was
    // made which it cannot prove, and answers false instead of reporting a clean end.
    m_createdRoot = true;
    const auto stamp = ArchiveStamp::ofName(m_ops, m_parent, encoded(m_workingName));
    if (!stamp)
        return std::unexpected(stamp.error());
    m_outputStamp = *stamp;
    const auto root = m_ops.openFolder(m_parent, encoded(m_workingName));
    if (!root)
        return std::unexpected(ArchiveError::changed());
    m_root = *root;
    // The folder was made by name and then opened by name, two separate steps. Comparing the
    // stamps shows that the opened folder is the one stamped just after it was made.
    const auto rootStamp = ArchiveStamp::ofDescriptor(m_ops, m_root);
    if (!rootStamp || !rootStamp->sameItem(*stamp))
        return std::unexpected(ArchiveError::changed());
    m_directories.insert(QString(), *stamp);
    return applyQuarantine(m_root);
}

std::expected<void, ArchiveError> ArchiveOutputWriter::makeEntryFolder(const QString& entryPath)
{
    const auto components = sanitizedArchiveEntryPath(entryPath, true);
    if (!components)
        return std::unexpected(components.error());
    const auto folder = openDirectory(*components, true);
    if (!folder)
        return std::unexpected(folder.error());
    // Only the making matters here, so the returned descriptor is closed at once. The chain kept
    // by `openDirectory` has descriptors of its own and stays usable for files that follow in this
    // folder.
    m_ops.close(*folder);
    return {};
}

// Walks from the output folder one component at a time, each opened relative to the folder before
// it. A folder missing from `m_directories` was not made by this writer, so it is either created
// or refused, never adopted. Empty components give a copy of the output folder's descriptor.
std::expected<int, ArchiveError> ArchiveOutputWriter::openDirectory(const QStringList& components, bool create)
{
    if (m_root < 0 || !m_outputStamp)
        return std::unexpected(ArchiveError::changed());
    const auto rootStamp = ArchiveStamp::ofDescriptor(m_ops, m_root);
    if (!rootStamp)
        return std::unexpected(ArchiveError::inaccessible());
    if (!rootStamp->sameItem(*m_outputStamp))
        return std::unexpected(ArchiveError::changed());
    // The folders of the last call stay open: each is proved again by its name (one statx each), so
    // a folder swapped for a link still fails, without opening the whole chain for every file.
    if (!components.isEmpty() && components == m_chainComponents) {
        // `m_chainFds[i]` is the folder of component i. For "a/b", "a" is looked up in `m_root`
        // and "b" in `m_chainFds[0]`, and a copy of `m_chainFds[1]` is returned. The caller gets a
        // copy because it closes what it receives, while the chain must stay open.
        int parent = m_root;
        QString relative;
        for (qsizetype i = 0; i < components.size(); ++i) {
            relative = relative.isEmpty() ? components.at(i) : relative + QLatin1Char('/') + components.at(i);
            const auto byName = ArchiveStamp::ofName(m_ops, parent, encoded(components.at(i)));
            if (!byName || !byName->sameItem(m_directories.value(relative)))
                return std::unexpected(ArchiveError::changed());
            parent = m_chainFds.at(size_t(i));
        }
        const auto copy = m_ops.duplicate(parent);
        if (!copy)
            return std::unexpected(ArchiveError::inaccessible());
        return *copy;
    }
    const auto first = m_ops.duplicate(m_root);
    if (!first)
        return std::unexpected(ArchiveError::inaccessible());
    // From here `current` and everything in `chain` belong to this call, so error returns go
    // through `fail`, which closes them all.
    int current = *first;
    bool atOutputFolder = true;
    std::vector<int> chain;
    auto fail = [&](ArchiveError error) -> std::expected<int, ArchiveError> {
        m_ops.close(current);
        for (const int fd : chain)
            m_ops.close(fd);
        return std::unexpected(std::move(error));
    };
    QString relative;
    for (const QString& component : components) {
        // A component holding "/" would let openat and mkdirat walk through links on the way; every
        // caller's names are checked here, not only the archive readers'.
        if (!isSafeArchiveComponent(component))
            return fail(ArchiveError::unsafePath(component));
        relative = relative.isEmpty() ? component : relative + QLatin1Char('/') + component;
        if (!m_directories.contains(relative)) {
            if (!create)
                return fail(ArchiveError::changed());
            if (auto free = requireAbsent(current, companion(component)); !free)
                return fail(free.error());
            if (const auto made = m_ops.makeFolder(current, encoded(component), folderMode); !made) {
                // A taken name is the user's to resolve; a full or failing disk is a failed write.
                return fail(made.error() == EEXIST ? ArchiveError::destinationExists()
                                                   : ArchiveError::writeFailed(made.error()));
            }
            // The stamp goes into `m_directories` for later walks, and into a receipt so that
            // `commit` and `discard` cover the folder. The receipt precedes those of items inside
            // the folder, an order `discard` depends on.
            const auto made = ArchiveStamp::ofName(m_ops, current, encoded(component));
            if (!made)
                return fail(made.error());
            m_directories.insert(relative, *made);
            m_receipts.append(Receipt{relative, *made, 0, std::nullopt});
        }
        const auto next = m_ops.openFolder(current, encoded(component));
        if (!next)
            return fail(ArchiveError::changed());
        const auto stamp = ArchiveStamp::ofDescriptor(m_ops, *next);
        // The device is compared as well, so the walk does not go on into another file system
        // mounted on one of the folders. `next` is closed here because `fail` knows only `current`
        // and `chain`.
        if (!stamp || !stamp->sameItem(m_directories.value(relative)) || stamp->device != m_parentStamp.device) {
            m_ops.close(*next);
            return fail(stamp ? ArchiveError::changed() : stamp.error());
        }
        // The copy of the output folder is closed; the folders below it stay open for the next call.
        if (atOutputFolder)
            m_ops.close(current);
        else
            chain.push_back(current);
        atOutputFolder = false;
        current = *next;
        // With `create` the mark is set on every folder this walk passes, including those made by
        // an earlier call.
        if (create) {
            if (auto marked = applyQuarantine(current); !marked)
                return fail(marked.error());
        }
    }
    // For "a/b/c" the loop leaves "a" and "b" in `chain` and "c" in `current`. Adding a copy of
    // "c" gives one descriptor per component, which the shortcut above needs for its indexing.
    if (!components.isEmpty()) {
        const auto kept = m_ops.duplicate(current);
        if (kept) {
            chain.push_back(*kept);
            forgetChain();
            m_chainFds = std::move(chain);
            m_chainComponents = components;
            chain.clear();
        }
    }
    // `chain` still holds descriptors only when the copy could not be made. They are closed and
    // the earlier chain stays in place; the call still succeeds, since keeping a chain merely
    // saves work.
    for (const int fd : chain)
        if (std::find(m_chainFds.cbegin(), m_chainFds.cend(), fd) == m_chainFds.cend())
            m_ops.close(fd);
    return current;
}

// Creates the file, marks it, lets `produce` fill it through a sink and records a receipt. Once
// the file has its first stamp, a failure also leaves a receipt, so that `discard` can prove and
// remove a half-written file. A `mode` of 04755 is cut to 0755 before the umask applies.
std::expected<void, ArchiveError> ArchiveOutputWriter::writeFile(const QString& path, const Producer& produce, quint32 mode)
{
    if (isCancelled(m_cancellation))
        return std::unexpected(ArchiveError::cancelled());
    const auto components = sanitizedArchiveEntryPath(path, false);
    if (!components)
        return std::unexpected(components.error());
    int folderFd = -1;
    if (m_folder) {
        // The last component is the file itself, so "a/b.txt" opens or makes "a" and a plain
        // "b.txt" uses the output folder.
        const auto opened = openDirectory(components->mid(0, components->size() - 1), true);
        if (!opened)
            return std::unexpected(opened.error());
        folderFd = *opened;
    } else {
        // A file output has a single item, so the path must be exactly the settled name, with any
        // extension `open` added.
        if (components->size() != 1 || components->first() != m_name)
            return std::unexpected(ArchiveError::unsafePath(path));
        const auto copy = m_ops.duplicate(m_parent);
        if (!copy)
            return std::unexpected(ArchiveError::unsafePath(path));
        folderFd = *copy;
    }
    Descriptor folder(folderFd, m_ops);
    // A file output is created under its working name, though its receipt carries the final name.
    // `verifyReceipt` and `removeReceipt` therefore take the name on disk from `placedName`, not
    // from the receipt.
    const QString last = m_folder ? components->last() : m_workingName;
    if (m_folder) {
        if (auto free = requireAbsent(folderFd, companion(last)); !free)
            return std::unexpected(free.error());
    } else if (auto noted = noteWorkingName(); !noted) {
        return noted;
    }
    // Only permission bits: no archive makes a set-user-id program here.
    const auto created = m_ops.createFile(folderFd, encoded(last), mode & 0777);
    if (!created) {
        return std::unexpected(created.error() == EEXIST ? ArchiveError::destinationExists()
                                                         : ArchiveError::writeFailed(created.error()));
    }
    // As in `makeDirectory`, the flag comes before the stamp, so a failure in between makes
    // `discard` answer false.
    if (!m_folder)
        m_createdRoot = true;
    Descriptor file(*created, m_ops);
    const auto firstStamp = ArchiveStamp::ofDescriptor(m_ops, file.get());
    if (!firstStamp)
        return std::unexpected(ArchiveError::inaccessible());
    if (!m_folder)
        m_outputStamp = *firstStamp;

    ArchiveFileSink sink(m_ops, file.get(), m_cancellation);
    const QString receiptPath = components->join(QLatin1Char('/'));
    // Stamps the file again because its size and times have moved on since `firstStamp`;
    // `fileMatches` later demands full equality. Bytes and digest cover what reached the sink: a
    // job stopped after 300 of 1000 bytes records 300 and their hash. If no new stamp can be had,
    // the first one is kept.
    auto recordPartial = [&](ArchiveError error) -> std::expected<void, ArchiveError> {
        const bool recorded = std::any_of(m_receipts.cbegin(), m_receipts.cend(),
                                          [&](const Receipt& r) { return r.path == receiptPath; });
        if (!recorded) {
            const auto stamp = ArchiveStamp::ofDescriptor(m_ops, file.get());
            const ArchiveStamp kept = stamp ? *stamp : *firstStamp;
            if (!m_folder)
                m_outputStamp = kept;
            m_receipts.append(Receipt{receiptPath, kept, sink.bytes(), sink.digest()});
        }
        return std::unexpected(std::move(error));
    };

    if (auto marked = sink.applyQuarantine(m_quarantine); !marked)
        return recordPartial(marked.error());
    if (auto produced = produce(sink); !produced)
        return recordPartial(produced.error());
    // `produce` may end successfully although the job was cancelled meanwhile, for instance when
    // it writes nothing more, so cancellation is checked once again.
    if (isCancelled(m_cancellation))
        return recordPartial(ArchiveError::cancelled());
    const auto written = ArchiveStamp::ofDescriptor(m_ops, file.get());
    if (!written)
        return recordPartial(ArchiveError::inaccessible());
    if (!m_folder)
        m_outputStamp = *written;
    // The receipt is added before the check by name, so when that check fails `discard` still has
    // a record of the file.
    m_receipts.append(Receipt{receiptPath, *written, sink.bytes(), sink.digest()});
    const auto byName = ArchiveStamp::ofName(m_ops, folderFd, encoded(last));
    // The name must lead to the file just written, with nothing changed since its last stamp, and
    // its size must equal the count of bytes that went through the sink.
    if (!byName || !(*byName == *written) || byName->size != sink.bytes())
        return std::unexpected(ArchiveError::changed());
    return {};
}

// Folders are opened without `create`, so proving and removing cannot bring back a folder that has
// gone missing; they fail instead.
std::expected<int, ArchiveError> ArchiveOutputWriter::containingFolder(const QStringList& components)
{
    if (m_folder)
        return openDirectory(components.mid(0, components.size() - 1), false);
    const auto copy = m_ops.duplicate(m_parent);
    if (!copy)
        return std::unexpected(ArchiveError::changed());
    return *copy;
}

// Stamps surround the reading: name and descriptor are compared before the digest and again after
// it, so a change or a swapped name during the reading is noticed. A failed read, or a file larger
// than `m_fileLimit`, counts as no match, and `removeReceipt` then leaves the file where it is.
bool ArchiveOutputWriter::fileMatches(int folderFd, const QByteArray& name, const Receipt& receipt, bool cancellable)
{
    const auto byName = ArchiveStamp::ofName(m_ops, folderFd, name);
    if (!byName || !(*byName == receipt.stamp) || byName->size != receipt.bytes)
        return false;
    const auto opened = m_ops.openForReading(folderFd, name);
    if (!opened)
        return false;
    Descriptor file(*opened, m_ops);
    const auto before = ArchiveStamp::ofDescriptor(m_ops, file.get());
    if (!before || !(*before == *byName))
        return false;
    const auto digest = fileDigest(m_ops, file.get(), receipt.bytes, m_fileLimit,
                                   cancellable ? m_cancellation : ArchiveCancellation());
    if (!digest || !receipt.digest || *digest != *receipt.digest)
        return false;
    const auto after = ArchiveStamp::ofDescriptor(m_ops, file.get());
    const auto byNameAgain = ArchiveStamp::ofName(m_ops, folderFd, name);
    return after && byNameAgain && *after == *byName && *byNameAgain == *byName;
}

std::expected<void, ArchiveError> ArchiveOutputWriter::verifyReceipt(const Receipt& receipt, OpenFolder& folder)
{
    if (isCancelled(m_cancellation))
        return std::unexpected(ArchiveError::cancelled());
    const auto components = sanitizedArchiveEntryPath(receipt.path, receipt.stamp.directory);
    if (!components)
        return std::unexpected(ArchiveError::changed());
    // Items of one folder follow each other: the folder is proved and opened once for all of them.
    const QStringList holder = components->mid(0, components->size() - 1);
    // The test for a negative descriptor is needed because items directly in the output folder
    // have an empty holder, which equals the components of an `OpenFolder` not yet used.
    if (folder.fd < 0 || folder.components != holder) {
        m_ops.close(folder.fd);
        // Reset before the next opening: if that fails, `commit` closes `folder.fd` once more, and
        // the old number must not be closed twice.
        folder.fd = -1;
        const auto folderFd = containingFolder(*components);
        if (!folderFd)
            return std::unexpected(folderFd.error());
        folder = OpenFolder{holder, *folderFd};
    }
    const QByteArray name = encoded(m_folder ? components->last() : placedName());
    const auto byName = ArchiveStamp::ofName(m_ops, folder.fd, name);
    if (!byName || !byName->sameItem(receipt.stamp))
        return std::unexpected(ArchiveError::changed());
    // For a folder, being the same item is enough. Its times change whenever something is made
    // inside it, so its full stamp no longer equals the one taken at its creation.
    if (receipt.stamp.directory)
        return {};
    // The digest was taken as the bytes went out; an unchanged full stamp (size, modification and
    // change times to the nanosecond) proves nobody wrote to the file since, without reading it back.
    if (!(*byName == receipt.stamp) || byName->size != receipt.bytes || !receipt.digest)
        return std::unexpected(ArchiveError::changed());
    return {};
}

std::expected<void, ArchiveError> ArchiveOutputWriter::noteWorkingName()
{
    // Without a note keeper there is nothing to record, and an existing note is not repeated. A
    // failure to note stops the job before anything is created.
    if (!m_workingNames || m_note)
        return {};
    const auto key = m_workingNames->remember(m_parentPath, m_workingName);
    if (!key)
        return std::unexpected(ArchiveError::writeFailed());
    m_note = *key;
    return {};
}

void ArchiveOutputWriter::forgetChain()
{
    for (const int fd : m_chainFds)
        m_ops.close(fd);
    m_chainFds.clear();
    m_chainComponents.clear();
}

void ArchiveOutputWriter::forgetNote()
{
    if (m_workingNames && m_note)
        m_workingNames->forget(*m_note);
    m_note.reset();
}

std::expected<void, ArchiveError> ArchiveOutputWriter::publish()
{
    // One flush for the whole job, before the name appears: a folder's file system at once, a file
    // output itself. What it lists is then on the disk before anyone can see the final name.
    if (m_folder) {
        const auto synced = m_ops.syncFileSystem(m_root);
        if (!synced && synced.error() != EINVAL && synced.error() != EOPNOTSUPP)
            return std::unexpected(ArchiveError::writeFailed(synced.error()));
    } else {
        const auto opened = m_ops.openForReading(m_parent, encoded(m_workingName));
        if (!opened)
            return std::unexpected(ArchiveError::changed());
        Descriptor file(*opened, m_ops);
        // The file is opened anew by name, so its full stamp is compared before the flush, to be
        // sure that what is flushed and renamed is the file that was written.
        const auto stamp = ArchiveStamp::ofDescriptor(m_ops, file.get());
        if (!stamp || !m_outputStamp || !(*stamp == *m_outputStamp))
            return std::unexpected(ArchiveError::changed());
        if (const auto synced = m_ops.sync(file.get()); !synced)
            return std::unexpected(ArchiveError::writeFailed(synced.error()));
    }
    // The companion was free in `open` but may have appeared during the job. The final name needs
    // no such check, since the rename refuses a taken one.
    if (auto free = requireAbsent(m_parent, companion(m_name)); !free)
        return free;
    if (const auto renamed = m_ops.renameNew(m_parent, encoded(m_workingName), encoded(m_name)); !renamed) {
        return std::unexpected(renamed.error() == EEXIST ? ArchiveError::destinationExists()
                                                         : ArchiveError::writeFailed());
    }
    // From here `placedName` gives the final name and `discard` does nothing, so a published
    // output can no longer be removed by this writer. The note goes only after the rename;
    // dropping it earlier would leave a working name unrecorded if the job were killed in between.
    m_committed = true;
    forgetNote();
    // The new name itself must survive a power loss; the output is whole and named either way.
    (void)syncFolder(m_ops, m_parent);
    return {};
}

std::expected<void, ArchiveError> ArchiveOutputWriter::commit()
{
    if (isCancelled(m_cancellation))
        return std::unexpected(ArchiveError::cancelled());
    OpenFolder folder;
    for (const Receipt& receipt : m_receipts) {
        if (auto verified = verifyReceipt(receipt, folder); !verified) {
            m_ops.close(folder.fd);
            return verified;
        }
    }
    // Reached with -1 when there were no receipts, as for a folder output that stayed empty.
    m_ops.close(folder.fd);
    if (!m_outputStamp)
        return std::unexpected(ArchiveError::changed());
    // The receipts cover what lies inside a folder output, not the folder itself, so its working
    // name is proved separately here.
    const auto output = ArchiveStamp::ofName(m_ops, m_parent, encoded(m_workingName));
    if (!output || !output->sameItem(*m_outputStamp))
        return std::unexpected(ArchiveError::changed());
    // The descriptor would still work if the destination had been moved, but `path` and
    // `finalPath` would then name the wrong place, so the stored path must still lead to the same
    // folder.
    const auto destination = ArchiveStamp::ofPath(m_ops, m_parentPath);
    if (!destination || !destination->sameItem(m_parentStamp))
        return std::unexpected(ArchiveError::changed());
    // The last point at which cancelling has an effect; `publish` runs to its end once begun.
    if (isCancelled(m_cancellation))
        return std::unexpected(ArchiveError::cancelled());
    return publish();
}

// Removes one item, or answers false and leaves it alone when it is not provably the one made. A
// folder needs only to be the same item, while a file must also match its recorded stamp, size and
// digest.
bool ArchiveOutputWriter::removeReceipt(const Receipt& receipt)
{
    const auto components = sanitizedArchiveEntryPath(receipt.path, receipt.stamp.directory);
    if (!components)
        return false;
    const auto folderFd = containingFolder(*components);
    if (!folderFd)
        return false;
    Descriptor folder(*folderFd, m_ops);
    const QByteArray name = encoded(m_folder ? components->last() : placedName());
    const auto byName = ArchiveStamp::ofName(m_ops, folder.get(), name);
    if (!byName || !byName->sameItem(receipt.stamp))
        return false;
    // The check runs without cancellation, because clean-up often follows a cancelled job and
    // would otherwise stop at its first file.
    if (!receipt.stamp.directory && !fileMatches(folder.get(), name, receipt, false))
        return false;
    return m_ops.remove(folder.get(), name, receipt.stamp.directory).has_value();
}

bool ArchiveOutputWriter::discard()
{
    if (m_committed)
        return true;
    // Without a stamp there are two cases. If nothing was created, the note is dropped and the
    // answer is true. If something was created but never stamped, it cannot be proved, so it
    // stays, its note stays and the answer is false.
    if (!m_outputStamp) {
        if (!m_createdRoot)
            forgetNote();
        return !m_createdRoot;
    }
    const auto output = ArchiveStamp::ofName(m_ops, m_parent, encoded(m_workingName));
    if (!output || !output->sameItem(*m_outputStamp))
        return false;
    bool result = true;
    // Backwards, because a folder's receipt comes before those of its contents: "a", "a/b",
    // "a/b/c.txt" are removed as file, "b", "a". One failure does not end the loop, so as much as
    // possible is still removed.
    for (auto it = m_receipts.crbegin(); it != m_receipts.crend(); ++it) {
        if (!removeReceipt(*it))
            result = false;
    }
    if (m_folder) {
        // The output folder has no receipt and is removed last. Its name is proved once more,
        // since it may have been swapped while the contents were being removed.
        const auto again = ArchiveStamp::ofName(m_ops, m_parent, encoded(m_workingName));
        if (!again || !again->sameItem(*m_outputStamp))
            return false;
        if (!m_ops.remove(m_parent, encoded(m_workingName), true))
            return false;
    }
    // What could not be removed keeps its note, so the next start moves it to the Trash.
    if (result)
        forgetNote();
    return result;
}

} // namespace talvorn
