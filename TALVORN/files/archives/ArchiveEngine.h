#pragma once

#include "TALVORN/files/archives/ArchiveFailure.h"
#include "TALVORN/files/archives/OtherArchiveListing.h"
#include "TALVORN/files/archives/ZIPContents.h"
#include "TALVORN/output/ArchiveCancellation.h"
#include "TALVORN/output/ArchiveCreatePlan.h"
#include "TALVORN/output/ArchiveDestination.h"
#include "TALVORN/output/ArchiveRecords.h"
#include "TALVORN/output/SerialExecutor.h"

#include <QFuture>

#include <expected>
#include <memory>
#include <optional>

namespace talvorn {

class FileOps;
class ArchiveWorkingNames;

namespace platform {
class Trash;
}

// The archive engine: its seven operations run one at a time on the engine's own thread, never on the
// main thread. Each returns a future of its outcome; the progress handler is called on the engine's
// thread, and cancellation is asked at every step of the operation. The engine keeps no state between
// calls: the writing operations check again that what they are given still matches the disk.
class ArchiveEngine final {
public:
    // `workingNames` keeps the notes of unfinished outputs; null: none are kept.
    explicit ArchiveEngine(std::shared_ptr<FileOps> ops, std::shared_ptr<const ArchiveWorkingNames> workingNames = nullptr);
    ~ArchiveEngine(); // waits for the running operation
    ArchiveEngine(const ArchiveEngine&) = delete;
    ArchiveEngine& operator=(const ArchiveEngine&) = delete;

    QFuture<std::expected<ArchiveCreatePlan, ArchiveFailure>> capturePlan(QStringList paths,
                                                                          ArchiveCancellation cancellation = {});
    QFuture<std::expected<ZIPContents, ArchiveFailure>> readZIP(QString path, ArchiveCancellation cancellation = {});
    // Lists an archive of another format with all its parts; a single compressed file that is no
    // archive is read again as one compressed stream.
    QFuture<std::expected<OtherArchiveListing, ArchiveFailure>> readOther(QString path, std::optional<QString> password,
                                                                          ArchiveCancellation cancellation = {});
    QFuture<std::expected<ArchiveDestination, ArchiveFailure>> captureDestination(QString path);
    QFuture<std::expected<ArchiveOutput, ArchiveFailure>>
    extractOther(OtherArchiveListing listing, std::optional<QString> password, ArchiveDestination destination,
                 QString name, bool smartFolder, ArchiveProgressHandler progress, ArchiveCancellation cancellation = {});
    QFuture<std::expected<ArchiveOutput, ArchiveFailure>>
    createZIP(ArchiveCreatePlan plan, ArchiveDestination destination, QString name, ArchiveCompression compression,
              ArchiveProgressHandler progress, ArchiveCancellation cancellation = {});
    QFuture<std::expected<ArchiveOutput, ArchiveFailure>>
    extractZIP(ZIPContents contents, ArchiveDestination destination, QString name, ArchiveProgressHandler progress,
               ArchiveCancellation cancellation = {});

    // Moves to the Trash what killed jobs left under working names; answers the paths moved.
    QFuture<QStringList> sweepWorkingNames(std::shared_ptr<platform::Trash> trash);

private:
    std::shared_ptr<FileOps> m_ops;
    std::shared_ptr<const ArchiveWorkingNames> m_workingNames;
    SerialExecutor m_executor;
};

} // namespace talvorn
