#pragma once

#include "TALVORN/output/ArchiveCancellation.h"
#include "TALVORN/output/ArchiveRecords.h"
#include "TALVORN/output/FileJobExecution.h"
#include "TALVORN/kit/QueuedContinuation.h"
#include "TALVORN/vocabulary/ModuleEnums.h"

#include <QFuture>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace talvorn {

// The job a file tool's controller runs: at most one titled job at a time whose work runs on the tool's
// engine, its progress, its cancel flag, the task that finishes once the outcome was applied, and the
// quit's and the switch-off's hold on it. The controller owns one as a member and keeps its own state
// and sentences; this keeps the rules every tool shares. Main thread only, like its owner.
template <typename Outcome>
class FileJob {
public:
    using Progress = std::function<void(const ArchiveProgress&)>;
    // Starts a job's work; the work stops at its next check once `cancellation` says so.
    using Work = std::function<QFuture<Outcome>(const ArchiveCancellation& cancellation, const Progress& progress)>;
    // Finishes once the job's value or failure was applied and the job settled.
    using Task = QFuture<void>;

    FileJob() = default;
    FileJob(const FileJob&) = delete;
    FileJob& operator=(const FileJob&) = delete;
    ~FileJob()
    {
        // The running job finds its owner gone and applies nothing; its work stops at its next check.
        if (m_cancelFlag)
            m_cancelFlag->store(true);
    }

    bool isBusy() const { return m_busy; }
    bool isCancelling() const { return m_cancelling; }
    bool isTerminating() const { return m_terminating; }
    const ArchiveProgress& progress() const { return m_progress; }
    const std::optional<Task>& task() const { return m_task; }
    // Whether a new job may begin as far as the shared rules go; owners add their own.
    bool canBegin() const { return !m_busy && !m_terminating; }

    void clearProgress() { m_progress = ArchiveProgress{}; }

    // Marks a job begun under `title`: busy, not cancelling, a new generation and cancel flag. The owner
    // then publishes its state and calls `run`.
    void begin(const QString& title, const QUuid& generation = QUuid::createUuid())
    {
        m_generation = generation;
        m_busy = true;
        m_cancelling = false;
        m_progress = ArchiveProgress{};
        m_progress.phase = title;
        m_cancelFlag = std::make_shared<std::atomic_bool>(false);
    }

    // Starts the begun job's work for `owner`. On the main thread, `progressed` follows each report of the
    // current, busy job (a report of a job that ended or was replaced is dropped); the outcome goes to
    // `applied` with whether cancel was asked meanwhile, or to `failed`, and then `settled` runs, which
    // calls `settle`. None runs once the owner is gone.
    template <typename Owner, typename Value, typename Failure>
    Task run(Owner* owner, const Work& work, void (Owner::*progressed)(), void (Owner::*applied)(const Value&, bool),
             void (Owner::*failed)(const Failure&), void (Owner::*settled)())
    {
        return start(
            owner, work, [owner, progressed] { (owner->*progressed)(); },
            [owner, applied](const Value& value, bool cancelled) { (owner->*applied)(value, cancelled); },
            [owner, failed](const Failure& failure) { (owner->*failed)(failure); }, [owner, settled] { (owner->*settled)(); });
    }

    // `run` with callables in place of the owner's members; they are only called while `owner` lives.
    template <typename Applied, typename Failed>
    Task start(QObject* owner, const Work& work, std::function<void()> progressed, Applied applied, Failed failed,
               std::function<void()> settled)
    {
        const std::shared_ptr<std::atomic_bool> flag = m_cancelFlag;
        const QUuid generation = m_generation;
        const ArchiveCancellation cancellation = [flag] { return flag->load(); };
        QFuture<Outcome> running = work(cancellation, reporter(owner, generation, std::move(progressed)));
        QPointer<QObject> guard(owner);
        // Qt requires a continuation's context to outlive the work; the shared context does, and the
        // owner may not, so it is held weakly and checked instead. Work that has already ended is still
        // applied after this returns: the job is recorded below, and owners publish or track it after.
        Task task = thenQueued(running, fileJobContinuationContext(), [this, guard, flag, generation, applied, failed,
                                                                       settled](const Outcome& outcome) {
            if (!guard || m_generation != generation)
                return;
            if (outcome)
                applied(*outcome, flag->load());
            else
                failed(outcome.error());
            settled();
        });
        m_task = task;
        return task;
    }

    // Asks the running job to stop; answers false (nothing changed) when none runs.
    bool cancel()
    {
        if (!m_busy)
            return false;
        m_cancelling = true;
        if (m_cancelFlag)
            m_cancelFlag->store(true);
        return true;
    }

    // The quit routine's first step: no job begins any more.
    void terminate() { m_terminating = true; }
    // A quit that the user cancelled leaves the tool working again.
    void resumeAfterCancelledQuit() { m_terminating = false; }

    // The module was switched off: a running job's tool is cleared once it settles, even when the
    // module is on again by then.
    void clearWhenSettled() { m_clearAfterSettling = m_busy; }

    // The job ended. Answers whether the owner must now clear its tool (switched off meanwhile).
    bool settle()
    {
        m_busy = false;
        m_cancelling = false;
        m_task.reset();
        m_cancelFlag.reset();
        return std::exchange(m_clearAfterSettling, false);
    }

    // The state every tool publishes from its job and its own failure.
    ModuleRuntimeState runtimeState(bool enabled, bool failed) const
    {
        if (m_busy)
            return ModuleRuntimeState::active;
        if (!enabled)
            return ModuleRuntimeState::disabled;
        return failed ? ModuleRuntimeState::failed : ModuleRuntimeState::ready;
    }

private:
    Progress reporter(QObject* owner, const QUuid& generation, std::function<void()> progressed)
    {
        QPointer<QObject> guard(owner);
        QObject* const context = fileJobContinuationContext(); // taken on the main thread
        return [this, guard, generation, context, progressed = std::move(progressed)](const ArchiveProgress& progress) {
            // On the engine's thread: only copies cross; the owner, and this job with it, is read on the
            // main thread, where it lives and dies.
            QMetaObject::invokeMethod(
                context,
                [this, guard, generation, progressed, progress] {
                    if (!guard || m_generation != generation || !m_busy)
                        return;
                    m_progress = progress;
                    progressed();
                },
                Qt::QueuedConnection);
        };
    }

    bool m_busy = false;
    bool m_cancelling = false;
    bool m_terminating = false;
    bool m_clearAfterSettling = false;
    ArchiveProgress m_progress;
    std::optional<Task> m_task;
    std::shared_ptr<std::atomic_bool> m_cancelFlag;
    QUuid m_generation = QUuid::createUuid();
};

} // namespace talvorn
