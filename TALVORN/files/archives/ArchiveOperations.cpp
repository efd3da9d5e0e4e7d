/*
 * Carries out the three writing jobs: making a ZIP, extracting a ZIP and extracting an archive of
 * another format. Each checks its input first, then opens an ArchiveOutputWriter for the
 * destination, and passes commitOrDiscard a body that fills it. The input is checked again because
 * time may have passed since it was read. Failures travel back as values through the body and the
 * writer, and a record of the output is built only after the commit succeeded.
 */
#include "TALVORN/files/archives/ArchiveOperations.h"

#include "TALVORN/files/archives/ZIPBuildState.h"
#include "TALVORN/output/ArchiveEntryPaths.h"
#include "TALVORN/output/ArchiveFileSink.h"
#include "TALVORN/output/ArchiveOutputWriter.h"
#include "TALVORN/output/FileOps.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSet>

#include <fcntl.h>

#include <algorithm>
#include <limits>

namespace talvorn {

namespace {

// Called after the commit, so the time in the record is when the job ended, not when it began.
ArchiveOutput outputOf(const ArchiveOutputWriter& writer, qint64 files, qint64 input, qint64 output)
{
    return ArchiveOutput{writer.url(), writer.isFolder(), files, input, output, QDateTime::currentDateTime()};
}

} // namespace

std::expected<ArchiveOutput, ArchiveFailure>
ArchiveOperations::createZIP(FileOps& ops, const ArchiveCreatePlan& plan, const ArchiveDestination& destination,
                             const QString& name, ArchiveCompression compression, const ArchiveProgressHandler& progress,
                             const ArchiveCancellation& cancellation, const ArchiveWorkingNames* workingNames)
{
    if (isCancelled(cancellation))
        return std::unexpected(ArchiveError::cancelled());
    // The set exposes duplicate ids: two roots sharing one id leave a set of size 1 against 2
    // roots, and the plan is refused. The hash holds pointers into `plan`, which must stay
    // unchanged during the call.
    QSet<QUuid> ids;
    QHash<QUuid, const ArchiveSourceRoot*> roots;
    for (const ArchiveSourceRoot& root : plan.roots) {
        ids.insert(root.id);
        roots.insert(root.id, &root);
    }
    if (plan.entries.isEmpty() || plan.roots.isEmpty() || ids.size() != plan.roots.size()
        || plan.entries.size() > ArchiveCreatePlan::maximumEntries)
        return std::unexpected(ArchiveError::limit());
    // Folders take part in the name check but add no bytes to the total.
    QList<ArchiveEntryPathItem> names;
    qint64 total = 0;
    for (const ArchiveSourceEntry& entry : plan.entries) {
        names.append({entry.archivePath, entry.stamp.directory});
        if (entry.stamp.directory)
            continue;
        // The sum is tested before it is stored, so `total` never passes the limit.
        if (entry.stamp.size > ArchiveCreatePlan::fileLimit || total + entry.stamp.size > ArchiveCreatePlan::totalLimit)
            return std::unexpected(ArchiveError::limit());
        total += entry.stamp.size;
    }
    if (auto unique = uniqueArchiveEntryPaths(names, cancellation); !unique)
        return std::unexpected(unique.error());
    // The sizes in the stamps must add up to the plan's own total: files of 100 and 150 bytes in a
    // plan that says 300 end the job as changed.
    if (total != plan.totalBytes)
        return std::unexpected(ArchiveError::changed());
    // The output is a single file here, not a folder. No quarantine mark is given at this point,
    // as each source brings its own while it is added.
    auto opened = ArchiveOutputWriter::open(ops, destination, name, false, std::nullopt, true, zipFileLimit, cancellation,
                                            workingNames);
    if (!opened)
        return std::unexpected(opened.error());
    ArchiveOutputWriter& writer = **opened;
    // A ZIP written into a folder it is packing would become part of its own source. The check
    // needs the writer's path, so it comes after the open but before any entry is written.
    for (const ArchiveSourceRoot& root : plan.roots) {
        if (!root.stamp.directory)
            continue;
        const auto folder = ArchiveDestination::resolve(root.bookmark);
        if (!folder)
            return std::unexpected(folder.error());
        QString prefix = QDir::cleanPath(*folder);
        // The closing slash keeps the comparison to whole folder names: without it "/a/Photos.zip"
        // would seem to lie inside "/a/Photos". The test for an existing slash matters for "/",
        // which cleanPath leaves as it is.
        if (!prefix.endsWith(QLatin1Char('/')))
            prefix += QLatin1Char('/');
        if (writer.path().startsWith(prefix))
            return std::unexpected(ArchiveError::outputInsideSource());
    }
    qint64 archiveBytes = 0;
    auto body = [&]() -> std::expected<void, ArchiveFailure> {
        auto written = writer.writeFile(writer.name(), [&](ArchiveFileSink& sink) -> std::expected<void, ArchiveError> {
            // One build state serves the whole archive: entries are appended in plan order, and
            // finish is called once after the last.
            ZIPBuildState state(cancellation);
            qint64 running = 0;
            const qint64 count = plan.entries.size();
            for (qint64 i = 0; i < count; ++i) {
                const ArchiveSourceEntry& entry = plan.entries.at(i);
                if (isCancelled(cancellation))
                    return std::unexpected(ArchiveError::cancelled());
                if (progress)
                    progress(ArchiveProgress{QStringLiteral("Creating ZIP"), entry.archivePath, i, count, running});
                const ArchiveSourceRoot* root = roots.value(entry.rootID);
                if (!root)
                    return std::unexpected(ArchiveError::changed());
                // Each source is verified right before it is added, and the bytes, mode and
                // quarantine mark used below come from that verification, not from the plan.
                auto source = ArchiveCreatePlan::verifySources(ops, entry, *root, cancellation);
                if (!source)
                    return std::unexpected(source.error());
                // The mark goes onto the output before this source's bytes do, so a failure to set
                // it stops the job before they are written.
                if (auto marked = sink.applyQuarantine(source->quarantine); !marked)
                    return marked;
                if (auto added = state.appendEntry(entry.archivePath, entry.stamp.directory, source->contents,
                                                   QDateTime::fromSecsSinceEpoch(entry.stamp.modifiedSeconds),
                                                   compression, sink, source->mode);
                    !added)
                    return added;
                // Added after the entry, so a report counts finished work only: after a first file
                // of 100 bytes, the second entry is reported with index 1 and 100 bytes.
                running += source->contents.size();
            }
            auto finished = state.finish(sink);
            if (!finished)
                return std::unexpected(finished.error());
            // Leaves the nested callbacks through the captured variable, because the callback
            // itself can return only success or an error.
            archiveBytes = *finished;
            return {};
        });
        if (!written)
            return std::unexpected(written.error());
        return {};
    };
    if (auto done = writer.commitOrDiscard(body, progress); !done)
        return std::unexpected(done.error());
    return outputOf(writer, plan.fileCount(), total, archiveBytes);
}

std::expected<ArchiveOutput, ArchiveFailure>
ArchiveOperations::extractZIP(FileOps& ops, const ZIPContents& contents, const ArchiveDestination& destination,
                              const QString& name, const ArchiveProgressHandler& progress,
                              const ArchiveCancellation& cancellation, const ArchiveWorkingNames* workingNames)
{
    if (isCancelled(cancellation))
        return std::unexpected(ArchiveError::cancelled());
    // The ZIP is parsed again from the bytes held in memory and must give the same entries as
    // before. From here on the entries come from `fresh`, so what is extracted is what was just
    // parsed.
    const auto fresh = ZIPContents::parse(contents.data, contents.name, contents.quarantine, cancellation);
    if (!fresh)
        return std::unexpected(fresh.error());
    if (fresh->entries != contents.entries)
        return std::unexpected(ArchiveError::invalidZIP());
    auto opened = ArchiveOutputWriter::open(ops, destination, name, true, contents.quarantine, true, zipFileLimit,
                                            cancellation, workingNames);
    if (!opened)
        return std::unexpected(opened.error());
    ArchiveOutputWriter& writer = **opened;
    auto body = [&]() -> std::expected<qint64, ArchiveFailure> {
        // The output folder has to exist before any entry can be placed in it.
        if (auto made = writer.makeDirectory(); !made)
            return std::unexpected(made.error());
        qint64 written = 0;
        const qint64 count = fresh->entries.size();
        for (qint64 i = 0; i < count; ++i) {
            const ZIPEntry& entry = fresh->entries.at(i);
            if (isCancelled(cancellation))
                return std::unexpected(ArchiveError::cancelled());
            if (progress)
                progress(ArchiveProgress{QStringLiteral("Extracting ZIP"), entry.path, i, count, written});
            // Folder entries are extracted as well, though their bytes are not used, so an error
            // in one ends the job like an error in a file.
            auto bytes = fresh->extractEntry(entry, cancellation);
            if (!bytes)
                return std::unexpected(bytes.error());
            if (entry.directory) {
                if (isCancelled(cancellation))
                    return std::unexpected(ArchiveError::cancelled());
                if (auto made = writer.makeEntryFolder(entry.path); !made)
                    return std::unexpected(made.error());
                continue;
            }
            // Permissions of 0 fall back to the default mode; any other value, such as 0755, is
            // passed on as it stands.
            const quint32 mode = entry.permissions != 0 ? entry.permissions : ArchiveOutputWriter::defaultFileMode;
            if (auto file = writer.writeFile(entry.path, [&](ArchiveFileSink& sink) { return sink.write(*bytes); }, mode); !file)
                return std::unexpected(file.error());
            written += bytes->size();
        }
        return written;
    };
    const auto written = writer.commitOrDiscard(body, progress);
    if (!written)
        return std::unexpected(written.error());
    // Input is the size of the whole archive, output the sum of the unpacked files.
    return outputOf(writer, fresh->fileCount(), contents.data.size(), *written);
}

std::expected<ArchiveOutput, ArchiveFailure>
ArchiveOperations::extractOther(FileOps& ops, const OtherArchiveListing& listing, const std::optional<QString>& password,
                                const ArchiveDestination& destination, const QString& name, bool smartFolder,
                                const ArchiveProgressHandler& progress, const ArchiveCancellation& cancellation,
                                const ArchiveWorkingNames* workingNames)
{
    if (isCancelled(cancellation))
        return std::unexpected(ArchiveError::cancelled());
    // The declared sizes against the free space, before anything is made; a sum beyond 64 bits needs
    // more than any volume has.
    const auto folderFd = ops.openFolder(AT_FDCWD, destination.path.toUtf8());
    if (folderFd) {
        const auto available = ops.availableBytes(*folderFd);
        // Closed before the answer is looked at, so the refusals below leave no descriptor open.
        ops.close(*folderFd);
        if (available) {
            qint64 need = 0;
            bool overflow = false;
            // Summing stops at the first overflow, as the short circuit skips the later additions.
            for (const OtherArchiveEntry& entry : listing.entries)
                overflow = overflow || __builtin_add_overflow(need, entry.size, &need);
            // Besides refusing impossible sums, this guarantees that adding the margin in the next
            // check cannot overflow.
            if (overflow || need > std::numeric_limits<qint64>::max() - otherArchiveFreeSpaceMargin)
                return std::unexpected(OtherArchiveError::noSpace(std::numeric_limits<qint64>::max()));
            // Free space equal to the need plus the margin is just enough; one byte less is
            // refused.
            if (*available < need + otherArchiveFreeSpaceMargin)
                return std::unexpected(OtherArchiveError::noSpace(need, otherArchiveFreeSpaceMargin, *available));
            const auto limit = listing.expansionLimit();
            if (limit && (overflow || need > *limit))
                return std::unexpected(OtherArchiveError::largeExpansion(*limit));
        }
    }
    // Three layouts follow. A single file at the top is written directly under the output name,
    // with no folder around it. A single folder has its own name stripped, so "Photos" extracted
    // as "Trip" gives "Trip/a.jpg" and not "Trip/Photos/a.jpg". Everything else, or smartFolder
    // off, goes into a new folder with its paths kept.
    const auto root = smartFolder ? listing.singleRoot() : std::nullopt;
    const bool singleFile = root && !root->folder;
    const std::optional<QString> stripPrefix = root && root->folder ? std::optional<QString>(root->name) : std::nullopt;
    auto opened = ArchiveOutputWriter::open(ops, destination, name, !singleFile, listing.quarantine, false,
                                            otherFileLimit, cancellation, workingNames);
    if (!opened)
        return std::unexpected(opened.error());
    ArchiveOutputWriter& writer = **opened;
    auto body = [&]() -> std::expected<qint64, ArchiveFailure> {
        // Must agree with the folder flag given to open above: the directory is made only when the
        // writer was opened for one.
        if (!singleFile) {
            if (auto made = writer.makeDirectory(); !made)
                return std::unexpected(made.error());
        }
        return listing.extract(ops, password, writer, stripPrefix,
                               singleFile ? std::optional<QString>(writer.name()) : std::nullopt, progress, cancellation);
    };
    const auto written = writer.commitOrDiscard(body, progress);
    if (!written)
        return std::unexpected(written.error());
    // An archive may come in several parts, so the input is the sum of them all: parts of 100 and
    // 40 bytes count as 140.
    qint64 input = 0;
    for (const QString& path : listing.paths)
        input += QFileInfo(path).size();
    return outputOf(writer, listing.fileCount(), input, *written);
}

} // namespace talvorn
