/*
 * Runs each archive operation as a closure on the engine's one serial executor and answers with a
 * future of its outcome. A closure owns what it needs: copies of the arguments and of the shared
 * pointers, so it never reaches back into the engine. Reading calls turn paths into plans,
 * contents or listings; the caller later passes these to the writing calls, which hand them to
 * ArchiveOperations together with the notes of working names. Reading an archive of another format
 * has steps of its own here, with a second attempt for single compressed files.
 */
#include "TALVORN/files/archives/ArchiveEngine.h"

#include "TALVORN/files/archives/ArchiveOperations.h"
#include "TALVORN/output/ArchiveWorkingNames.h"
#include "TALVORN/output/ArchiveFileSink.h"
#include "TALVORN/output/FileJobExecution.h"
#include "TALVORN/output/FileOps.h"

#include <QFileInfo>

#include <fcntl.h>

namespace talvorn {

ArchiveEngine::ArchiveEngine(std::shared_ptr<FileOps> ops, std::shared_ptr<const ArchiveWorkingNames> workingNames)
    : m_ops(std::move(ops))
    , m_workingNames(std::move(workingNames))
{
}

ArchiveEngine::~ArchiveEngine() = default;

QFuture<std::expected<ArchiveCreatePlan, ArchiveFailure>> ArchiveEngine::capturePlan(QStringList paths,
                                                                                     ArchiveCancellation cancellation)
{
    // The closure takes its own reference to the file operations instead of `this`, so the work
    // depends on no member while it runs.
    return runOnExecutor(m_executor, [ops = m_ops, paths, cancellation]() -> std::expected<ArchiveCreatePlan, ArchiveFailure> {
        auto plan = ArchiveCreatePlan::capture(*ops, paths, cancellation);
        if (!plan)
            return std::unexpected(plan.error());
        // Value and error are passed on separately because the future's error type is
        // ArchiveFailure, which the error converts to.
        return *plan;
    });
}

QFuture<std::expected<ZIPContents, ArchiveFailure>> ArchiveEngine::readZIP(QString path, ArchiveCancellation cancellation)
{
    // Same shape as capturePlan: the outcome is unpacked and rewrapped so that callers get one
    // failure type from every operation.
    return runOnExecutor(m_executor, [ops = m_ops, path, cancellation]() -> std::expected<ZIPContents, ArchiveFailure> {
        auto contents = ZIPContents::capture(*ops, path, cancellation);
        if (!contents)
            return std::unexpected(contents.error());
        return *contents;
    });
}

QFuture<std::expected<OtherArchiveListing, ArchiveFailure>>
ArchiveEngine::readOther(QString path, std::optional<QString> password, ArchiveCancellation cancellation)
{
    return runOnExecutor(m_executor, [ops = m_ops, path, password, cancellation]()
                                              -> std::expected<OtherArchiveListing, ArchiveFailure> {
        // A relative path would be resolved against the process's working directory by the
        // AT_FDCWD open below, so it is refused before the disk is touched.
        if (!path.startsWith(QLatin1Char('/')))
            return std::unexpected(ArchiveError::inaccessible());
        const auto stamp = ArchiveStamp::ofPath(*ops, path);
        if (!stamp)
            return std::unexpected(stamp.error());
        // A folder can be opened for reading too, so it is turned away here by its stamp, with its
        // name in the error.
        if (stamp->directory)
            return std::unexpected(ArchiveError::unsupportedSource(QFileInfo(path).fileName()));
        const auto opened = ops->openForReading(AT_FDCWD, path.toUtf8());
        if (!opened)
            return std::unexpected(ArchiveError::inaccessible());
        // The mark is read through the descriptor of the path that was given, and that one value
        // goes to both attempts below. The descriptor is closed straight away, since the listing
        // opens the parts by path.
        const auto mark = readQuarantine(*ops, *opened);
        ops->close(*opened);
        const std::optional<QByteArray> quarantine = mark ? *mark : std::nullopt;
        // An empty password counts as none, so the reader sees either a typed password or no
        // password at all.
        const std::optional<QString> typed = password && !password->isEmpty() ? password : std::nullopt;
        const QStringList parts = otherArchiveParts(path);
        auto listing = OtherArchiveListing::read(*ops, parts, typed, false, quarantine, cancellation);
        // The second attempt, with the flag set to true, needs both an "unreadable" error and a
        // file name of a compressed kind. Any other failure, a cancellation for instance, is
        // returned from the first attempt unchanged.
        if (!listing && listing.error().otherError()
            && listing.error().otherError()->kind == OtherArchiveError::Kind::unreadable && isCompressedFileName(path))
            listing = OtherArchiveListing::read(*ops, parts, typed, true, quarantine, cancellation);
        return listing;
    });
}

QFuture<std::expected<ArchiveDestination, ArchiveFailure>> ArchiveEngine::captureDestination(QString path)
{
    return ArchiveDestination::captureOn<ArchiveFailure>(m_executor, m_ops, path);
}

QFuture<std::expected<ArchiveOutput, ArchiveFailure>>
ArchiveEngine::extractOther(OtherArchiveListing listing, std::optional<QString> password, ArchiveDestination destination,
                            QString name, bool smartFolder, ArchiveProgressHandler progress,
                            ArchiveCancellation cancellation)
{
    // The default capture copies the arguments, which are gone once this call returns; `notes`
    // keeps the working names alive until the operation ends, and its plain pointer may be null.
    return runOnExecutor(m_executor, [=, ops = m_ops, notes = m_workingNames] {
        return ArchiveOperations::extractOther(*ops, listing, password, destination, name, smartFolder, progress,
                                               cancellation, notes.get());
    });
}

QFuture<std::expected<ArchiveOutput, ArchiveFailure>>
ArchiveEngine::createZIP(ArchiveCreatePlan plan, ArchiveDestination destination, QString name,
                         ArchiveCompression compression, ArchiveProgressHandler progress,
                         ArchiveCancellation cancellation)
{
    return runOnExecutor(m_executor, [=, ops = m_ops, notes = m_workingNames] {
        return ArchiveOperations::createZIP(*ops, plan, destination, name, compression, progress, cancellation,
                                            notes.get());
    });
}

QFuture<std::expected<ArchiveOutput, ArchiveFailure>>
ArchiveEngine::extractZIP(ZIPContents contents, ArchiveDestination destination, QString name,
                          ArchiveProgressHandler progress, ArchiveCancellation cancellation)
{
    return runOnExecutor(m_executor, [=, ops = m_ops, notes = m_workingNames] {
        return ArchiveOperations::extractZIP(*ops, contents, destination, name, progress, cancellation, notes.get());
    });
}

QFuture<QStringList> ArchiveEngine::sweepWorkingNames(std::shared_ptr<platform::Trash> trash)
{
    // Without notes or without a Trash there is nothing to sweep with, and the answer is an empty
    // list, not an error.
    return runOnExecutor(m_executor, [notes = m_workingNames, trash] {
        return notes && trash ? notes->sweep(*trash) : QStringList();
    });
}

} // namespace talvorn
