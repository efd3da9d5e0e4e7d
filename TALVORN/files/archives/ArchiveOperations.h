#pragma once

#include "TALVORN/files/archives/ArchiveFailure.h"
#include "TALVORN/files/archives/OtherArchiveListing.h"
#include "TALVORN/files/archives/ZIPContents.h"
#include "TALVORN/output/ArchiveCancellation.h"
#include "TALVORN/output/ArchiveCreatePlan.h"
#include "TALVORN/output/ArchiveDestination.h"
#include "TALVORN/output/ArchiveRecords.h"

#include <expected>

namespace talvorn {

class FileOps;
class ArchiveWorkingNames;

// The engine's writing operations, synchronous on the caller's thread (the engine runs them on
// its own executor): one new output through the transactional writer, committed, or on any failure a
// "Cleaning Up" report, a discard, and the failure, or `cleanupIncomplete` naming what remains.
class ArchiveOperations final {
public:
    static constexpr qint64 zipFileLimit = 134217728;
    static constexpr qint64 otherFileLimit = 4398046511104;

    // Checks the plan, refuses a destination inside a chosen folder, and writes the one ZIP file entry by
    // entry from sources read again and proved unchanged.
    static std::expected<ArchiveOutput, ArchiveFailure>
    createZIP(FileOps& ops, const ArchiveCreatePlan& plan, const ArchiveDestination& destination, const QString& name,
              ArchiveCompression compression, const ArchiveProgressHandler& progress,
              const ArchiveCancellation& cancellation = {}, const ArchiveWorkingNames* workingNames = nullptr);

    // Parses the held bytes again and refuses when they no longer give the previewed entries.
    static std::expected<ArchiveOutput, ArchiveFailure>
    extractZIP(FileOps& ops, const ZIPContents& contents, const ArchiveDestination& destination, const QString& name,
               const ArchiveProgressHandler& progress, const ArchiveCancellation& cancellation = {},
               const ArchiveWorkingNames* workingNames = nullptr);

    // Checks the free space for the declared sizes first, then writes one folder, or the single file
    // when `smartFolder` finds the archive holds one file at its top.
    static std::expected<ArchiveOutput, ArchiveFailure>
    extractOther(FileOps& ops, const OtherArchiveListing& listing, const std::optional<QString>& password,
                 const ArchiveDestination& destination, const QString& name, bool smartFolder,
                 const ArchiveProgressHandler& progress, const ArchiveCancellation& cancellation = {},
               const ArchiveWorkingNames* workingNames = nullptr);
};

} // namespace talvorn
