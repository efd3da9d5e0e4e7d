#pragma once

#include "TALVORN/capture/recording/ScreenRecordingError.h"
#include "TALVORN/capture/recording/ScreenRecordingWorkspace.h"
#include "TALVORN/output/ArchiveCancellation.h"
#include "TALVORN/output/ArchiveDestination.h"

#include <QString>
#include <QUrl>

#include <expected>
#include <memory>
#include <mutex>
#include <optional>

namespace talvorn {

class FileOps;
class VideoToolScratch;

// The private drafts of recordings. A recording is written into "TALVORN-<UUID>/output.mp4" in the
// drafts folder, and only after it ended is it sealed, checked as a complete MP4 and copied into the
// chosen folder under a name that must not exist there; a draft that cannot be checked or saved stays
// for the user to review. At most ten entries may pile up before new recordings are refused; the store
// never removes an older draft by itself.
//
// Every call blocks and runs off the main thread. The calls may come from several threads: the state
// is guarded, and `settle` runs its long work outside the guard, so a `begin` meanwhile is `busy`, a
// second `settle` is refused and `recoveryPath` answers none.
class ScreenRecordingFileStore final {
public:
    static constexpr int maximumEntriesBeforeBegin = 9;
    static constexpr qint64 minimumAvailableBytes = 2147483648;
    static constexpr qint64 largestDraftBytes = 21474836480;

    ScreenRecordingFileStore(FileOps& ops, QString base);
    ~ScreenRecordingFileStore();

    // The drafts folder in the user's data folder: "~/.local/share/TALVORN/RecordingDrafts". Nothing is
    // created on disk.
    static QString defaultBase();
    static std::unique_ptr<ScreenRecordingFileStore> makeDefault(FileOps& ops);

    QString base() const { return m_base; }
    std::optional<ScreenRecordingWorkspace> active() const;
    bool settling() const;

    // Makes sure the drafts folder exists (0700, parents as needed, with `create`) and is private: a real
    // folder of the real user with no access for group or others. False only when it is missing and
    // `create` is off.
    std::expected<bool, ScreenRecordingFailure> ensureFolder(bool create);
    // Opens a new draft for a recording to be saved as `name` in `destination`, after checking that the
    // name is safe and free there, that fewer than ten entries wait in the drafts folder and that the
    // volume has 2 GiB to spare.
    std::expected<ScreenRecordingWorkspace, ScreenRecordingFailure> begin(const ArchiveDestination& destination,
                                                                          const QString& name);
    // The drafts folder when it exists and holds at least one entry.
    std::expected<std::optional<QUrl>, ScreenRecordingFailure> recoveryFolder();
    // The draft folder of `workspace` while it is the open one and no settle runs.
    std::optional<QString> recoveryPath(const ScreenRecordingWorkspace& workspace) const;
    // Lets go of the open draft without touching its files, so it stays in the drafts folder for the
    // user and a new recording can begin. False while it settles or when `workspace` is not the open one.
    bool keepForReview(const ScreenRecordingWorkspace& workspace);
    // Saves (a destination) or discards (none) the draft of the open workspace. Never fails: every
    // outcome is folded into the settlement.
    ScreenRecordingSettlement settle(const ScreenRecordingWorkspace& workspace,
                                     const std::optional<ArchiveDestination>& destination, const QString& name,
                                     bool expectsAudio, const ArchiveCancellation& cancellation = {});

private:
    std::expected<ArchiveOutput, ScreenRecordingFailure> save(VideoToolScratch& scratch, const QUrl& file,
                                                              const ArchiveDestination& destination, const QString& name,
                                                              bool expectsAudio, const ArchiveCancellation& cancellation);
    std::expected<qsizetype, ScreenRecordingFailure> countEntries() const;

    FileOps& m_ops;
    const QString m_base;
    mutable std::mutex m_mutex;
    struct Active {
        ScreenRecordingWorkspace workspace;
        std::unique_ptr<VideoToolScratch> scratch;
    };
    std::optional<Active> m_active;
    bool m_settling = false;
};

} // namespace talvorn
