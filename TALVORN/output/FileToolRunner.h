#pragma once

#include "TALVORN/output/ArchiveDestination.h"
#include "TALVORN/output/ArchiveEntryPaths.h"
#include "TALVORN/output/ArchiveError.h"
#include "TALVORN/output/ArchiveRecords.h"
#include "TALVORN/output/ExportTracking.h"
#include "TALVORN/output/FileJob.h"
#include "TALVORN/kit/QueuedContinuation.h"
#include "TALVORN/vocabulary/ModuleEnums.h"

#include <QFileInfo>
#include <QFuture>
#include <QObject>
#include <QString>

#include <expected>
#include <functional>
#include <optional>
#include <utility>

namespace talvorn {

// What the runner needs to know of a tool's failure.
struct FileToolFailureFacts {
    bool cancelled = false;
    // The output layer's error when the failure is one; a clean-up it could not finish waits for the user.
    const ArchiveError* archive = nullptr;
    QString message;
};

// Turns an engine's future of one kind of value into the tool's outcome of all its kinds.
template <typename Outcome, typename Value, typename Failure>
QFuture<Outcome> asFileToolOutcome(QFuture<std::expected<Value, Failure>> future)
{
    return thenMapped(std::move(future), [](std::expected<Value, Failure> value) -> Outcome {
        if (!value)
            return std::unexpected(value.error());
        return typename Outcome::value_type(std::move(*value));
    });
}

// Runs the jobs of a file tool that reads files in, previews its work and exports through the output
// layer: whether the tool is on, its one job (begin, progress, cancel, the quit's hold), the sentences
// the tool shows of it (the last outcome, the last action on the output, the export's tracking), a
// clean-up the output layer could not finish, and the last output. A tool's controller derives from
// it, so that its public part is the controller's; the controller keeps what it has read and prepared
// and applies a job's value through `Hooks::applied`, and the runner applies a failure, settles the job
// and publishes. Main thread only, like the controller.
template <typename ToolOutcome>
class FileToolRunner {
public:
    // Named here so that a controller deriving from the runner speaks of them as its own.
    using Outcome = ToolOutcome;
    using Runner = FileToolRunner;
    using Value = typename Outcome::value_type;
    using Result = Value;
    using Failure = typename Outcome::error_type;
    using Job = FileJob<Outcome>;
    using Work = typename Job::Work;
    using Task = typename Job::Task;

    struct Sentences {
        // Shown from a cancel until the job has wound down.
        QString cancelling = {};
        QString cancelled = QStringLiteral("Cancelled. Any unfinished output created by this operation was removed.");
        QString revealed = QStringLiteral("Asked the file manager to reveal the current item at the output path.");
        QString outputGone = QStringLiteral("The completed output is no longer at its original path.");
        // The new output's name until the user gives another, and again after every reset.
        QString outputName = {};
    };

    struct Hooks {
        // A job's value, with whether cancel was asked meanwhile.
        std::function<void(const Value& value, bool cancelled)> applied = {};
        // A job's failure, before the runner applies it. Null: nothing more to do.
        std::function<void(const Failure& failure)> failing = {};
        // Drops what the owner read and prepared: at a switch-off at once, and with every reset.
        std::function<void()> dropped = {};
        // A reset's further step: the owner's options go back to their defaults. Null: none.
        std::function<void()> cleared = {};
        // The switch-off's first step, before the job is asked to stop. Null: none.
        std::function<void()> stopping = {};
        // The facts of a failure; null for failures that answer `isCancellation`, `archiveError` and
        // `message` themselves.
        std::function<FileToolFailureFacts(const Failure& failure)> describe = {};
        // Shows one item in the file manager without waiting. Null: nothing is revealed.
        std::function<void(const QString& path)> reveal = {};
        // Puts plain text on the clipboard; answers whether it was taken. Null: never copied.
        std::function<bool(const QString& text)> copyText = {};
    };

    FileToolRunner(const FileToolRunner&) = delete;
    FileToolRunner& operator=(const FileToolRunner&) = delete;

    bool isEnabled() const { return m_enabled; }
    bool isBusy() const { return m_job.isBusy(); }
    bool isCancelling() const { return m_job.isCancelling(); }
    bool isTerminating() const { return m_job.isTerminating(); }
    const ArchiveProgress& progress() const { return m_job.progress(); }
    const std::optional<Task>& task() const { return m_job.task(); }
    const std::optional<ArchiveOutput>& output() const { return m_output; }
    const std::optional<QString>& message() const { return m_message; }
    const std::optional<QString>& actionMessage() const { return m_actionMessage; }
    const std::optional<QString>& trackingIssue() const { return m_trackingIssue; }
    const std::optional<QString>& cleanupIssue() const { return m_cleanupIssue; }
    bool failed() const { return m_failed; }
    const QString& outputName() const { return m_outputName; }
    // For a tool that exports into a new folder: what is wrong with the output name as its name, and
    // where that folder would go in `destination` (none without one or with a name that is refused).
    std::optional<QString> outputFolderNameIssue() const { return newOutputFolderNameIssue(m_outputName); }
    std::optional<QString> outputFolderPath(const std::optional<ArchiveDestination>& destination) const
    {
        if (!destination || outputFolderNameIssue())
            return std::nullopt;
        return pathInFolder(destination->path, m_outputName);
    }
    ModuleRuntimeState runtimeState() const { return m_job.runtimeState(m_enabled, m_failed); }
    bool canReveal() const { return static_cast<bool>(m_hooks.reveal); }

    // Off: a running job is cancelled and the tool cleared once it settled; what was read is dropped now.
    void setEnabled(bool on)
    {
        m_enabled = on;
        if (!on) {
            if (m_hooks.stopping)
                m_hooks.stopping();
            cancel();
            m_job.clearWhenSettled();
            if (m_hooks.dropped)
                m_hooks.dropped();
            m_output.reset();
            if (!m_job.isBusy())
                reset();
        }
        publish();
        notifyRuntime();
    }

    // The pages and the file tools' recipes write it at any time.
    void setOutputName(const QString& name)
    {
        if (m_outputName == name)
            return;
        m_outputName = name;
        publish();
    }

    // Asks the running job to stop; nothing when none runs.
    void cancel()
    {
        if (!m_job.cancel())
            return;
        m_message = m_sentences.cancelling;
        publish();
        notifyRuntime();
    }

    // The quit routine's first step: no job begins any more, and the running one is asked to stop.
    void terminate()
    {
        m_job.terminate();
        cancel();
    }
    void resumeAfterCancelledQuit() { m_job.resumeAfterCancelledQuit(); }

    // The user read the clean-up notice: the tool works again.
    void dismissCleanupIssue()
    {
        m_cleanupIssue.reset();
        m_failed = false;
        m_message.reset();
        publish();
        notifyRuntime();
    }

    // Clears the tool; a waiting clean-up notice, its message and the failure stay. Callers check `isBusy`
    // first and tell the application after.
    void reset()
    {
        if (m_hooks.dropped)
            m_hooks.dropped();
        if (m_hooks.cleared)
            m_hooks.cleared();
        m_outputName = m_sentences.outputName;
        m_output.reset();
        m_job.clearProgress();
        m_actionMessage.reset();
        m_trackingIssue.reset();
        if (!m_cleanupIssue) {
            m_message.reset();
            m_failed = false;
        }
        publish();
        m_progressed();
    }

    void revealOutput()
    {
        if (m_output && m_hooks.reveal && QFileInfo::exists(m_output->url.toLocalFile())) {
            m_hooks.reveal(m_output->url.toLocalFile());
            m_actionMessage = m_sentences.revealed;
        } else {
            m_actionMessage = m_sentences.outputGone;
        }
        publish();
    }

    void copyOutputPath()
    {
        if (!m_output)
            return;
        const bool copied = m_hooks.copyText && m_hooks.copyText(m_output->url.toLocalFile());
        m_actionMessage = copied ? QStringLiteral("Output path copied.") : QStringLiteral("The path could not be copied. Try again.");
        publish();
    }

protected:
    // `Owner` publishes through its signals `stateChanged` (any value but the progress) and
    // `progressChanged`, and tells the application through its `onStateChanged` after every change that
    // can alter its runtime state.
    template <typename Owner>
    FileToolRunner(Owner* owner, Sentences sentences, Hooks hooks)
        : m_owner(owner)
        , m_sentences(std::move(sentences))
        , m_outputName(m_sentences.outputName)
        , m_hooks(std::move(hooks))
        , m_published([owner] { Q_EMIT owner->stateChanged(); })
        , m_progressed([owner] { Q_EMIT owner->progressChanged(); })
        , m_runtimeChanged([owner] {
            if (owner->onStateChanged)
                owner->onStateChanged();
        })
    {
        if (!m_hooks.describe) {
            if constexpr (requires(const Failure& failure) {
                              failure.isCancellation();
                              failure.archiveError();
                              failure.message;
                          }) {
                m_hooks.describe = [](const Failure& failure) {
                    return FileToolFailureFacts{failure.isCancellation(), failure.archiveError(), failure.message};
                };
            }
        }
    }

    const Job& job() const { return m_job; }
    // On, free, not quitting, and no clean-up notice waits.
    bool canBegin() const { return m_enabled && m_job.canBegin() && !m_cleanupIssue; }
    void publish() { m_published(); }
    void notifyRuntime() { m_runtimeChanged(); }

    // Begins a job under `title` unless `canBegin` refuses (none, nothing changed). `beforeBegin` runs
    // once the last tracking sentence is gone and before anything is published.
    std::optional<Task> run(const QString& title, const Work& work, const std::function<void()>& beforeBegin = {})
    {
        if (!canBegin())
            return std::nullopt;
        m_trackingIssue.reset();
        if (beforeBegin)
            beforeBegin();
        m_job.begin(title);
        m_failed = false;
        m_message.reset();
        m_actionMessage.reset();
        publish();
        m_progressed();
        notifyRuntime();
        return m_job.start(
            m_owner, work, m_progressed,
            [this](const Value& value, bool cancelled) { m_hooks.applied(value, cancelled); },
            [this](const Failure& failure) { fail(failure); }, [this] { settle(); });
    }

    // A job wrote its output: it stands even when the job was cancelled or the tool switched off meanwhile.
    void complete(const ArchiveOutput& output, const QString& message)
    {
        m_output = output;
        reportExport(ExportEnd::finished);
        m_message = message;
    }

    // A job's failure, or a value that came back after a cancel (as the tool's cancellation).
    void fail(const Failure& failure)
    {
        if (m_hooks.failing)
            m_hooks.failing(failure);
        const FileToolFailureFacts facts = m_hooks.describe(failure);
        reportExport(facts.cancelled ? ExportEnd::cancelled : ExportEnd::failed);
        m_failed = !facts.cancelled;
        if (facts.archive && facts.archive->kind == ArchiveError::Kind::cleanupIncomplete)
            m_cleanupIssue = facts.archive->path;
        m_message = facts.cancelled ? m_sentences.cancelled : facts.message;
    }

    // Sets the outcome's sentence; the owner publishes (a job's value is published when it settles).
    void setMessage(const std::optional<QString>& message) { m_message = message; }
    void clearOutput() { m_output.reset(); }
    void setTrackingIssue(const QString& issue) { m_trackingIssue = issue; }

    // Shows `message` as the tool's sentence, failed or not, and publishes.
    void say(const std::optional<QString>& message, bool failed)
    {
        m_message = message;
        m_failed = failed;
        publish();
        notifyRuntime();
    }

    // A clean-up that something beside the job could not finish; it waits for the user like a job's.
    void holdCleanupIssue(const QString& path)
    {
        m_cleanupIssue = path;
        m_failed = true;
    }

    // Tracks the job just begun as an export task; a refusal leaves it running untracked, said so.
    void startExportTracking(const ExportTracking& track)
    {
        if (!track)
            return;
        auto started = track();
        if (!started) {
            m_trackingIssue = QStringLiteral("This export is not tracked. ") + started.error();
            publish();
            return;
        }
        m_exportFinish = std::move(*started);
    }

private:
    void settle()
    {
        if (m_job.settle() || !m_enabled)
            reset();
        publish();
        notifyRuntime();
    }

    void reportExport(ExportEnd end)
    {
        if (!m_exportFinish)
            return;
        const ExportFinish finish = std::exchange(m_exportFinish, {});
        if (const std::optional<QString> issue = finish(end))
            m_trackingIssue = *issue;
    }

    QObject* m_owner;
    Sentences m_sentences;
    QString m_outputName;
    Hooks m_hooks;
    std::function<void()> m_published;
    std::function<void()> m_progressed;
    std::function<void()> m_runtimeChanged;
    bool m_enabled = false;
    std::optional<ArchiveOutput> m_output;
    std::optional<QString> m_message;
    std::optional<QString> m_actionMessage;
    std::optional<QString> m_trackingIssue;
    // The open export's report; none while no export is tracked.
    ExportFinish m_exportFinish;
    std::optional<QString> m_cleanupIssue;
    bool m_failed = false;
    Job m_job;
};

} // namespace talvorn
