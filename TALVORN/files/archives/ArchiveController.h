#pragma once

#include "TALVORN/files/archives/ArchiveFailure.h"
#include "TALVORN/files/archives/ArchiveNames.h"
#include "TALVORN/files/archives/OtherArchiveListing.h"
#include "TALVORN/files/archives/ZIPContents.h"
#include "TALVORN/output/ArchiveCancellation.h"
#include "TALVORN/output/ArchiveCreatePlan.h"
#include "TALVORN/output/ArchiveDestination.h"
#include "TALVORN/output/ArchiveRecords.h"
#include "TALVORN/output/FileJob.h"
#include "TALVORN/vocabulary/ModuleEnums.h"

#include <QFuture>
#include <QObject>
#include <QStringList>
#include <QUuid>

#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace talvorn {

namespace platform {
class Defaults;
}

class ArchiveEngine;

// The one model of the Archives tool: the page's choices, the loaded input, the last output and the
// status lines, with at most one job at a time whose work runs on the archive engine. Main thread
// only; the engine's progress reports are carried here and dropped unless their job is still the
// current, busy one. A job holds the controller weakly: a controller that goes away applies nothing.
class ArchiveController final : public QObject {
    Q_OBJECT

public:
    // The value one job's work yields.
    using Result = std::variant<ArchiveCreatePlan, ZIPContents, OtherArchiveListing, ArchiveDestination, ArchiveOutput>;
    using Outcome = std::expected<Result, ArchiveFailure>;
    using Work = FileJob<Outcome>::Work;
    using Task = FileJob<Outcome>::Task;

    static constexpr const char* modeKey = "talvorn.zip.mode";
    static constexpr const char* compressionKey = "talvorn.zip.compression";
    static constexpr const char* alwaysFolderKey = "talvorn.archives.alwaysFolder";
    static constexpr const char* trashAfterKey = "talvorn.archives.trashAfter";

    struct Dependencies {
        platform::Defaults& defaults;
        std::shared_ptr<ArchiveEngine> engine;
        // Moves every part of an extracted archive to the Trash, off the main thread, each part only
        // while it is still the file that was listed; its outcome is not reported. Null: nothing moves.
        std::function<void(const OtherArchiveListing& listing)> trashArchive = {};
        // Shows one item in the file manager without waiting. Null: the reveal is not offered.
        std::function<void(const QString& path)> reveal = {};
        // Puts plain text on the clipboard; answers whether we own it afterwards. Null: never copied.
        std::function<bool(const QString& text)> copyText = {};
        ArchiveItemExists exists = archiveItemExists;
    };

    explicit ArchiveController(Dependencies dependencies, QObject* parent = nullptr);
    ~ArchiveController() override;

    // Called after every change that can alter `runtimeState`; set by the application model.
    std::function<void()> onStateChanged;

    bool isEnabled() const { return m_enabled; }
    bool isBusy() const { return m_job.isBusy(); }
    bool isCancelling() const { return m_job.isCancelling(); }
    ArchiveMode mode() const { return m_mode; }
    const std::optional<ArchiveCreatePlan>& plan() const { return m_plan; }
    const std::optional<ZIPContents>& contents() const { return m_contents; }
    const std::optional<OtherArchiveListing>& other() const { return m_other; }
    const QString& password() const { return m_password; }
    bool asksPassword() const { return m_asksPassword; }
    bool alwaysFolder() const { return m_alwaysFolder; }
    bool trashesArchive() const { return m_trashesArchive; }
    const std::optional<ArchiveDestination>& destination() const { return m_destination; }
    const std::optional<ArchiveOutput>& output() const { return m_output; }
    const ArchiveProgress& progress() const { return m_job.progress(); }
    const std::optional<QString>& message() const { return m_message; }
    const std::optional<QString>& actionMessage() const { return m_actionMessage; }
    bool failed() const { return m_failed; }
    const std::optional<QString>& cleanupIssue() const { return m_cleanupIssue; }
    const QString& outputName() const { return m_outputName; }
    ArchiveCompression compression() const { return m_compression; }
    const std::optional<QString>& lastArchive() const { return m_lastArchive; }
    bool isTerminating() const { return m_job.isTerminating(); }
    const std::optional<Task>& task() const { return m_job.task(); }

    void setPassword(const QString& password);
    void setOutputName(const QString& name);
    // These three publish the value, then store it under their key.
    void setCompression(ArchiveCompression compression);
    void setAlwaysFolder(bool on);
    void setTrashesArchive(bool on);

    void setEnabled(bool on);
    ModuleRuntimeState runtimeState() const;
    void setMode(ArchiveMode mode);
    // Empties the page for the current mode; callers check `isBusy` and call `onStateChanged` after.
    void reset();
    void cancel();
    bool canStart() const;
    std::optional<QString> outputNameProblem() const;
    std::optional<QString> outputPath() const;
    bool canRetryWithPassword() const;
    // Refuses (none) while off, busy or terminating.
    std::optional<Task> startJob(const QString& title, const QUuid& id, Work work);
    // The quit routine's first step: no job starts any more, and the running one is asked to stop.
    void terminate();
    // A quit that the user cancelled leaves the tool working again.
    void resumeAfterCancelledQuit() { m_job.resumeAfterCancelledQuit(); }

    // Inputs. Each answers the started job's task, or none when no job started.
    std::optional<Task> load(const QStringList& paths);
    // Loads items handed over from another tool, which says the ZIP is saved next to them: with no
    // destination chosen yet, the first item's folder is checked as the destination once they are read.
    std::optional<Task> loadBesideOriginals(const QStringList& paths);
    // The one reading of an archive to extract, whichever page or recipe opens it: a ZIP through our own
    // reader first, and what that refuses (a password, ZIP64) and every other format through the other.
    std::optional<Task> loadArchive(const QString& path);
    Work checkDestination(const QString& folder) const;
    std::optional<Task> chooseDestination(const QString& folder);
    void openArchive(const QString& path);

    // Jobs and what follows them.
    std::optional<Task> start();
    void keepPartialOutput();
    void revealOutput();
    void copyOutputPath();
    bool canReveal() const { return static_cast<bool>(m_reveal); }

    // What the start-up sweep of the file tools' unfinished outputs moved to the Trash (the paths
    // they had), held until the user dismisses it, so Home can say so.
    const QStringList& movedUnfinishedOutputs() const { return m_movedUnfinishedOutputs; }
    void noteMovedUnfinishedOutputs(const QStringList& paths);
    void dismissMovedUnfinishedOutputs();

    static QString defaultOutputName(ArchiveMode mode);
    // The title of the job that reads an archive: "Reading " and its extension in upper case.
    static QString readingTitle(const QString& path);

Q_SIGNALS:
    // Any published value other than `progress` changed.
    void stateChanged();
    void progressChanged();

private:
    void notifyRuntime();
    void publish();
    // Forgets what was read to make or open: the plan, the ZIP's or other archive's contents and the
    // password asked for them.
    void dropInput();
    void applyResult(const Result& result, bool cancelled);
    void applyFailure(const ArchiveFailure& failure);
    void settleJob();
    QString proposedOtherName(const OtherArchiveListing& listing) const;
    void store(const char* key, const QVariant& value);

    platform::Defaults& m_defaults;
    std::shared_ptr<ArchiveEngine> m_engine;
    std::function<void(const OtherArchiveListing&)> m_trashArchive;
    std::function<void(const QString&)> m_reveal;
    std::function<bool(const QString&)> m_copyText;
    ArchiveItemExists m_exists;

    bool m_enabled = false;
    ArchiveMode m_mode = ArchiveMode::create;
    std::optional<ArchiveCreatePlan> m_plan;
    std::optional<ZIPContents> m_contents;
    std::optional<OtherArchiveListing> m_other;
    QString m_password;
    bool m_asksPassword = false;
    bool m_alwaysFolder = false;
    bool m_trashesArchive = false;
    std::optional<ArchiveDestination> m_destination;
    std::optional<ArchiveOutput> m_output;
    std::optional<QString> m_message;
    std::optional<QString> m_actionMessage;
    bool m_failed = false;
    std::optional<QString> m_cleanupIssue;
    QString m_outputName;
    ArchiveCompression m_compression = ArchiveCompression::deflate;

    FileJob<Outcome> m_job;
    std::optional<QString> m_lastArchive;
    QStringList m_movedUnfinishedOutputs;
};

} // namespace talvorn
