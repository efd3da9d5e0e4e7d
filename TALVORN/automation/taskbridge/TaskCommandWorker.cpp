/*
 * Drives one inbox session as a chain of asynchronous steps: open it, collect reports, answer them
 * one by one, prune, sleep and collect again. Each inbox call goes through the shared actor, and
 * its continuation starts the next step; m_busy marks a working call that is still out.
 * Continuations of these calls first clear m_busy and then look for a cancellation before they
 * touch the controller. Cancellation and failure both lead to end(), which closes the session,
 * tells the controller and deletes the worker.
 */
#include "TALVORN/automation/taskbridge/TaskCommandWorker.h"

#include "TALVORN/automation/taskbridge/OwnerContinuation.h"
#include "TALVORN/automation/taskbridge/TaskCommandController.h"
#include "TALVORN/automation/taskbridge/TaskCommandInboxActor.h"

#include <QTimer>

namespace talvorn {

TaskCommandWorker::TaskCommandWorker(std::shared_ptr<TaskCommandInboxActor> inbox, QUuid session,
                                     bool includesWorkingFolder, TaskCommandController* controller,
                                     platform::ContinuousClock& clock)
    : QObject(controller)
    , m_inbox(std::move(inbox))
    , m_session(session)
    , m_includesWorkingFolder(includesWorkingFolder)
    , m_controller(controller)
    , m_clock(clock) {}

TaskCommandWorker::~TaskCommandWorker() = default;

// The controller is held by a QPointer, so a destroyed one reads as null and the session then
// counts as superseded.
bool TaskCommandWorker::isCurrent() const {
    return m_controller && m_controller->isSessionCurrent(m_session);
}

void TaskCommandWorker::start() {
    // A cancel() that came before start() has already begun the closing, so the session must not
    // be opened after it.
    if (stopIfCancelled())
        return;
    // Set before the call goes out, so that a cancel() arriving meanwhile only raises its flag and
    // leaves the closing to opened().
    m_busy = true;
    const QUuid session = m_session;
    const bool folder = m_includesWorkingFolder;
    whenFinishedOnOwner(
        m_inbox->run([session, folder](TaskCommandInbox& inbox) { return inbox.open(session, folder); }),
        this, [this](const std::expected<void, QString>& result) { opened(result); });
}

void TaskCommandWorker::cancel() {
    if (m_cancelled)
        return;
    m_cancelled = true;
    // Not busy means asleep or not yet started. With the wake-up dropped nothing else would notice
    // the flag, so end() has to be called from here.
    m_wakeup.reset();
    // An inbox call in flight ends the worker when it returns.
    if (!m_busy)
        end();
}

// True tells the caller to return at once, because end() has been entered. Repeated calls do no
// harm, as end() lets only the first through.
bool TaskCommandWorker::stopIfCancelled() {
    if (!m_cancelled)
        return false;
    end();
    return true;
}

void TaskCommandWorker::opened(const std::expected<void, QString>& result) {
    m_busy = false;
    if (stopIfCancelled())
        return;
    if (!result) {
        fail(result.error());
        return;
    }
    // The controller may have moved to another session while this one was being opened. Publishing
    // now would overwrite the state of the newer session, so the worker ends silently.
    if (!isCurrent()) {
        end();
        return;
    }
    m_controller->m_isReady = true;
    m_controller->publish();
    m_pending.clear();
    pass();
}

void TaskCommandWorker::pass() {
    if (stopIfCancelled())
        return;
    // While paused, only the flag is looked at; no reports are collected, and the next look comes
    // after pausedPoll.
    if (m_controller && m_controller->m_pausedForTermination) {
        sleep(pausedPoll);
        return;
    }
    m_busy = true;
    const QUuid session = m_session;
    whenFinishedOnOwner(
        m_inbox->run([session](TaskCommandInbox& inbox) { return inbox.collectReports(session); }), this,
        [this](const std::expected<QList<TaskCommandReport>, QString>& result) { collected(result); });
}

void TaskCommandWorker::collected(const std::expected<QList<TaskCommandReport>, QString>& result) {
    m_busy = false;
    if (stopIfCancelled())
        return;
    if (!result) {
        fail(result.error());
        return;
    }
    // Appended, not assigned: a pause can send handleNext() to prune() with reports still waiting,
    // and those are handled first on the next pass.
    m_pending.append(*result);
    handleNext();
}

void TaskCommandWorker::handleNext() {
    if (stopIfCancelled())
        return;
    if (m_pending.isEmpty() || !m_controller || m_controller->m_pausedForTermination || !isCurrent()) {
        prune();
        return;
    }
    const TaskCommandReport report = m_pending.takeFirst();
    const TaskCommandController::InboxAnswer answer = m_controller->handleReport(report, m_session);
    using Kind = TaskCommandController::InboxAnswer::Kind;
    // Nothing to write, so the next report follows directly. Otherwise it waits for the inbox,
    // which keeps the answers in the order of the reports.
    if (answer.kind == Kind::none) {
        handleNext();
        return;
    }
    m_busy = true;
    const QUuid session = m_session;
    whenFinishedOnOwner(
        m_inbox->run([session, answer](TaskCommandInbox& inbox) -> std::expected<void, QString> {
            // This branch always counts as success; only acknowledge() can lead to fail().
            if (answer.kind == Kind::discard) {
                inbox.discard(answer.invocation, session);
                return {};
            }
            return inbox.acknowledge(answer.invocation, session, answer.task, answer.message);
        }),
        this, [this](const std::expected<void, QString>& result) {
            m_busy = false;
            if (stopIfCancelled())
                return;
            if (!result) {
                fail(result.error());
                return;
            }
            handleNext();
        });
}

void TaskCommandWorker::prune() {
    if (!m_controller) {
        sleep(idlePoll);
        return;
    }
    const QList<QUuid> gone = m_controller->pruneConnections(m_session);
    // Runs at once when nothing is gone, otherwise after the discards. The count of connected
    // commands is read last, so the interval follows the state that pruning and syncing left
    // behind: one command gives 250 ms, none gives 1000 ms.
    auto next = [this] {
        if (m_controller)
            m_controller->syncWorkingFolders();
        sleep(m_controller && m_controller->connectedCommands() > 0 ? connectedPoll : idlePoll);
    };
    if (gone.isEmpty()) {
        next();
        return;
    }
    m_busy = true;
    const QUuid session = m_session;
    whenFinishedOnOwner(m_inbox->run([session, gone](TaskCommandInbox& inbox) {
        for (const QUuid& invocation : gone)
            inbox.discard(invocation, session);
        return true;
    }),
                        this, [this, next](bool) {
                            m_busy = false;
                            if (stopIfCancelled())
                                return;
                            next();
                        });
}

void TaskCommandWorker::sleep(std::chrono::milliseconds interval) {
    if (stopIfCancelled())
        return;
    // The clock takes a point in time, not a duration: a 250 ms sleep begun at 10,000 ms is due at
    // 10,250 ms.
    m_wakeup = m_clock.wakeAt(m_clock.continuousNow() + interval, [this] {
        // A wake-up may not be destroyed from within its own call (the fallback timer is its sender).
        QTimer::singleShot(0, this, [this] {
            m_wakeup.reset();
            pass();
        });
    });
}

// Only the current session may report its failure; a late error of a replaced one would mark its
// successor as not ready. The session is closed either way.
void TaskCommandWorker::fail(const QString& message) {
    if (isCurrent()) {
        m_controller->m_issue = message;
        m_controller->m_isReady = false;
        m_controller->stopTrackingConnected();
        m_controller->publish();
    }
    end();
}

// cancel(), stopIfCancelled() and fail() can all arrive here for the same worker; m_ending makes
// sure that the close is sent, and `finished` emitted, only once.
void TaskCommandWorker::end() {
    if (m_ending)
        return;
    m_ending = true;
    m_wakeup.reset();
    const QUuid session = m_session;
    // The inbox closes only the session it has open, so a late close of a superseded session is harmless.
    whenFinishedOnOwner(m_inbox->run([session](TaskCommandInbox& inbox) {
        inbox.close(session);
        return true;
    }),
                        this, [this](bool) {
                            // The controller hears of the end before `finished` goes out, and
                            // deletion waits for the event loop, so directly connected slots can
                            // still use the worker.
                            if (m_controller)
                                m_controller->workerEnded(this);
                            emit finished();
                            deleteLater();
                        });
}

} // namespace talvorn
