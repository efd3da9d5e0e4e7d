/*
 * Keeps the list of tracked tasks and takes each from its start through reports to an end: a final
 * report, a stop, the deadline, turning the monitor off or quitting. A task's ID ties together its
 * record in m_tasks, its deadline in m_deadlines, its Keep Awake session in m_awakeOwners and its
 * notification. A change to a task typically alters the record, saves the archive, sets the next
 * wake-up and then tells observers. Quitting goes through endTasksForQuit(), then either
 * prepareForQuit() to carry on or finishTermination() to end the tasks.
 */
#include "TALVORN/automation/tasks/TaskMonitorController.h"

#include "TALVORN/automation/taskbridge/TaskCodexOpening.h"
#include "TALVORN/automation/taskbridge/TaskNavigationController.h"
#include "TALVORN/automation/taskbridge/TaskNotificationController.h"
#include "TALVORN/vocabulary/KeepAwakeSessions.h"
#include "shared/JsonFields.h"
#include "platform/defaults/Defaults.h"
#include "platform/pasteboard/Pasteboard.h"

#include <QJsonDocument>
#include <QLocale>
#include <QTimer>
#include <algorithm>
#include <chrono>

namespace talvorn {

const QString TaskMonitorController::notSavedIssue =
    QStringLiteral("Task records could not be saved. Current tasks remain in memory.");
const QString TaskMonitorController::expiredNote =
    QStringLiteral("The maximum tracking time elapsed without a final outcome. This does not mean the task completed.");
const QString TaskMonitorController::turnedOffNote =
    QStringLiteral("Task Monitor was turned off before an outcome was reported.");
const QString TaskMonitorController::stoppedNote =
    QStringLiteral("Tracking was stopped in TALVORN. The external task was not cancelled.");

const QString TaskMonitorController::restartedNote =
    QStringLiteral("TALVORN restarted before an outcome was reported. Tracking and Keep Awake were not resumed.");
const QString TaskMonitorController::quitNote =
    QStringLiteral("TALVORN quit before an outcome was reported. The external task was not cancelled.");
const QString TaskMonitorController::preferencesUnreadable =
    QStringLiteral("Task preferences could not be read. New tasks are not saved until you review the retention setting.");
const QString TaskMonitorController::archiveUnreadable = QStringLiteral(
    "Saved tasks could not be read. The saved data has been left untouched. Turn retention off to discard it, then "
    "enable it again if needed.");

TaskMonitorController::TaskMonitorController(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_defaults(dependencies.defaults)
    , m_awake(dependencies.awake)
    , m_clock(dependencies.clock)
    , m_schedulesTimers(dependencies.schedulesTimers)
    , m_makeCodexOpener(std::move(dependencies.makeCodexOpener))
    , m_notifications(std::make_unique<TaskNotificationController>(dependencies.defaults,
                                                                   std::move(dependencies.notificationService))) {
    // load() may trim records and withdraw their notifications, so it must run after
    // m_notifications is made.
    load();
}

// Made on first use, and the opener factory, when there is one, is called just then.
// recordsRemoved() and setEnabled() test m_navigation instead of calling this, so they do not
// create it.
TaskNavigationController* TaskMonitorController::navigation() {
    if (!m_navigation)
        m_navigation = std::make_unique<TaskNavigationController>(
            m_defaults, this, m_makeCodexOpener ? m_makeCodexOpener() : nullptr);
    return m_navigation.get();
}

// The record must still be in the state the notice is about: if a task reported waitingForUser and
// then completed, a late notice about the waiting is turned down.
bool TaskMonitorController::shouldPresentNotification(const QUuid& id, TrackedTaskState state) const {
    if (!m_enabled || m_terminating)
        return false;
    const TaskNotificationPreferences& choices = m_notifications->preferences();
    if (!choices.enabled || !choices.announces(state))
        return false;
    const qsizetype index = indexOf(id);
    return index >= 0 && m_tasks[index].state == state;
}

void TaskMonitorController::withdrawNotification(const QUuid& id) {
    m_notifications->withdraw(id);
}

// After records went: their notifications and links go with them.
void TaskMonitorController::recordsRemoved() {
    if (m_navigation)
        m_navigation->syncDestinations();
}

void TaskMonitorController::load() {
    if (!m_defaults)
        return;
    if (const std::optional<QByteArray> data = m_defaults->data(TaskMonitorPreferences::key)) {
        std::optional<TaskMonitorPreferences> read;
        // Size is tested before parsing, so an oversized value is treated like a broken one.
        if (data->size() <= maxPreferenceBytes) {
            if (auto object = json::objectFrom(*data)) {
                if (auto decoded = TaskMonitorPreferences::fromJson(*object); decoded && decoded->isValid())
                    read = *decoded;
            }
        }
        // Unreadable: retention stays off, and the stored value waits for the user's next choice.
        if (read)
            m_preferences = *read;
        else
            m_storageIssue = preferencesUnreadable;
    }
    if (const std::optional<QByteArray> data = m_defaults->data(TaskExportPreferences::key)) {
        if (const auto read = TaskExportPreferences::fromStored(*data))
            m_exportPreferences = *read;
    }
    // Preferences are read first because they decide whether the archive is touched at all.
    if (m_preferences.retainsTasks)
        readStoredArchive();
}

void TaskMonitorController::readStoredArchive() {
    const std::optional<QByteArray> data = m_defaults ? m_defaults->data(TaskMonitorArchive::key) : std::nullopt;
    if (!data)
        return;
    std::optional<TaskMonitorArchive> archive;
    if (data->size() <= maxArchiveBytes) {
        if (auto object = json::objectFrom(*data)) {
            if (auto decoded = TaskMonitorArchive::fromJson(*object); decoded && decoded->isValid())
                archive = *decoded;
        }
    }
    // The flag makes saveArchive() hold back from writing until retention is turned off, so the
    // stored bytes stay as they are.
    if (!archive) {
        m_archiveUnreadable = true;
        m_storageIssue = archiveUnreadable;
        return;
    }
    // The records of this run come first; a stored one this run already holds is not taken twice.
    const QDateTime now = m_clock->wallNow();
    for (TrackedTask task : archive->tasks) {
        if (indexOf(task.id) >= 0)
            continue;
        // A stored task that was still open has no deadline or session in this run, so it is
        // closed as unknown. One that had ended keeps its own state, time and detail.
        if (!task.trackingEnded) {
            task.state = TrackedTaskState::unknown;
            task.trackingEnded = true;
            task.updatedAt = now;
            task.detail = restartedNote;
        }
        // Appending keeps the newest records in front, which trimRecords() relies on to find the
        // oldest from the back.
        m_tasks.push_back(task);
    }
    trimRecords();
}

TaskMonitorController::~TaskMonitorController() {
    // The wake-up and the connections go first, so that ending the sessions below does not call
    // back into an object being destroyed.
    m_expiration.reset();
    for (const QMetaObject::Connection& connection : std::as_const(m_awakeObservation))
        disconnect(connection);
    if (!m_awake)
        return;
    // Iterating a QHash yields its values, here the session IDs, not the task IDs.
    for (const QUuid& session : std::as_const(m_awakeOwners)) {
        if (ownsLiveSession(session))
            m_awake->endSession(session, QStringLiteral("Task Monitor released its session."));
    }
}

KeepAwakeSessions* TaskMonitorController::awake() const { return m_awake.data(); }

TaskExportReport::TaskExportReport(TaskMonitorController* monitor, QUuid id, TaskExportSource source)
    : m_monitor(monitor)
    , m_id(id)
    , m_source(source) {}

std::optional<QString> TaskExportReport::finish(End end) {
    if (!m_monitor)
        return std::nullopt;
    const QString tool = trackedtask::toolName(m_source);
    // Starts from the completed outcome and replaces state and note for the other two ends.
    TrackedTaskState state = TrackedTaskState::completed;
    QString note = QStringLiteral("The ") + tool + QStringLiteral(" export finished successfully.");
    if (end == End::cancelled) {
        state = TrackedTaskState::cancelled;
        note = QStringLiteral("The ") + tool + QStringLiteral(" export was cancelled and unfinished output was removed.");
    } else if (end == End::failed) {
        state = TrackedTaskState::failed;
        note = QStringLiteral("The ") + tool + QStringLiteral(" export failed. Open ") + tool +
               QStringLiteral(" to review the error and any unfinished output.");
    }
    const auto reported = m_monitor->report(m_id, state, note, trackedtask::reporter(m_source));
    if (reported)
        return std::nullopt;
    // With the monitor off or quitting, or the task gone or ended, there is nothing left to report
    // to, so no sentence is returned. Other refusals become a sentence for the user.
    switch (reported.error()) {
    case TaskMonitorError::disabled:
    case TaskMonitorError::missing:
    case TaskMonitorError::ended:
    case TaskMonitorError::quitting:
        return std::nullopt;
    default:
        return QStringLiteral("The export result could not be reported to Task Monitor. Review the result in ") + tool +
               QLatin1Char('.');
    }
}

std::expected<std::shared_ptr<TaskExportReport>, TaskMonitorError>
TaskMonitorController::makeExportReport(TaskExportSource source) {
    // A null pointer inside a successful result means export tracking is off; an error means a
    // start was tried and refused. Callers must test for both before calling finish().
    if (!m_enabled || !m_exportPreferences.enabled)
        return std::shared_ptr<TaskExportReport>();
    const auto started = startTask(trackedtask::taskTitle(source), TrackedTaskKind::exportJob, trackedtask::reporter(source),
                                   m_preferences.maximumMinutes, m_exportPreferences.keepAwake);
    if (!started)
        return std::unexpected(started.error());
    return std::make_shared<TaskExportReport>(this, *started, source);
}

int TaskMonitorController::runningTasks() const {
    // Counts by trackingEnded, not by state, so a task waiting for the user still takes one of the
    // maxOpenTasks places.
    return int(std::ranges::count_if(m_tasks, [](const TrackedTask& task) { return !task.trackingEnded; }));
}

qsizetype TaskMonitorController::indexOf(const QUuid& id) const {
    // Answers -1 when the ID is absent. An index is good only until records are next added or
    // removed.
    for (qsizetype n = 0; n < m_tasks.size(); ++n) {
        if (m_tasks[n].id == id)
            return n;
    }
    return -1;
}

void TaskMonitorController::stateChanged() {
    // onStateChanged may be unset and is called after the signal. Methods such as copyTask(),
    // which leave the records alone, emit changed only.
    emit changed();
    if (onStateChanged)
        onStateChanged();
}

std::expected<QUuid, TaskMonitorError> TaskMonitorController::startTask(const QString& title, TrackedTaskKind kind,
                                                                       TrackedTask::Reporter reporter, int minutes,
                                                                       bool keepAwake) {
    if (!m_enabled)
        return std::unexpected(TaskMonitorError::disabled);
    if (m_terminating)
        return std::unexpected(TaskMonitorError::quitting);
    // Overdue tasks end first, so they no longer count against maxOpenTasks.
    expireOverdueTasks();
    const std::optional<QString> trimmed = boundedTrimmedText(title, TrackedTask::maxTitleCharacters);
    // The empty test is made on the trimmed title, so one of spaces alone is refused. Minutes from
    // 1 to maxTrackingMinutes pass, both ends included.
    if (!trimmed || trimmed->isEmpty() || minutes < 1 || minutes > TrackedTask::maxTrackingMinutes)
        return std::unexpected(TaskMonitorError::invalid);
    if (runningTasks() >= maxOpenTasks)
        return std::unexpected(TaskMonitorError::full);
    const QUuid id = QUuid::createUuid();
    const QDateTime startedAt = m_clock->wallNow();
    const qint64 seconds = qint64(minutes) * 60;
    std::optional<QUuid> session;
    // The session is started after the other checks and before the record is made: a refused
    // session leaves no task behind, and no later step returns an error that would leave a session
    // without a task.
    if (keepAwake) {
        if (!m_awake || !m_awake->canStartSession())
            return std::unexpected(TaskMonitorError::unavailable);
        // The session gets the same length as the tracking: 60 minutes give 3600 seconds for both.
        session = m_awake->startTimedSession(double(seconds), false, *trimmed, true);
        if (!session)
            return std::unexpected(TaskMonitorError::unavailable);
    }
    TrackedTask task;
    task.id = id;
    task.title = *trimmed;
    task.kind = kind;
    task.reporter = reporter;
    task.startedAt = startedAt;
    task.deadline = startedAt.addSecs(seconds);
    task.updatedAt = startedAt;
    task.state = TrackedTaskState::running;
    task.requestedAwake = keepAwake;
    m_tasks.prepend(task);
    // Expiry is judged by this instant on the continuous clock, not by the wall-clock deadline in
    // the record, so setting the system's date does not shorten or stretch the tracking.
    m_deadlines.insert(id, m_clock->continuousNow() + std::chrono::seconds(seconds));
    if (session)
        m_awakeOwners.insert(id, *session);
    trimRecords();
    saveArchive();
    scheduleExpiration();
    m_message = QStringLiteral("Tracking ") + *trimmed + QStringLiteral(". The outcome must be reported explicitly.");
    stateChanged();
    return id;
}

std::expected<QUuid, QString> TaskMonitorController::startTask(const QString& title, TrackedTaskKind kind,
                                                              TrackedTask::Reporter reporter, int minutes,
                                                              bool keepAwake, const QString& codexLink) {
    std::optional<TaskCodexDestination> destination;
    // The link is checked in full before the task starts, so a bad one leaves no task behind.
    // Blank text counts as no link; any other text is accepted only for a codex task with the
    // manual reporter.
    if (!codexLink.trimmed().isEmpty()) {
        if (kind != TrackedTaskKind::codex || reporter != TrackedTask::Reporter::manual)
            return std::unexpected(errorDescription(TaskNavigationError::invalidLink));
        const auto parsed = TaskCodexDestination::fromLink(codexLink);
        if (!parsed)
            return std::unexpected(errorDescription(parsed.error()));
        destination = *parsed;
    }
    const auto started = startTask(title, kind, reporter, minutes, keepAwake);
    if (!started)
        return std::unexpected(errorDescription(started.error()));
    if (destination)
        navigation()->setDestination(*destination, *started);
    return *started;
}

std::expected<void, TaskMonitorError> TaskMonitorController::report(const QUuid& id, TrackedTaskState state,
                                                                  const QString& note, TrackedTask::Reporter reporter) {
    if (!m_enabled)
        return std::unexpected(TaskMonitorError::disabled);
    if (m_terminating)
        return std::unexpected(TaskMonitorError::quitting);
    // A report that comes after the deadline thus finds its task already ended, even if the
    // wake-up has not run yet.
    expireOverdueTasks();
    const qsizetype index = indexOf(id);
    if (index < 0)
        return std::unexpected(TaskMonitorError::missing);
    // Only the reporter that started the task may change it.
    if (m_tasks[index].reporter != reporter)
        return std::unexpected(TaskMonitorError::wrongReporter);
    const std::optional<QString> detail = boundedTrimmedText(note, TrackedTask::maxDetailCharacters);
    if (!detail)
        return std::unexpected(TaskMonitorError::invalid);
    if (m_tasks[index].trackingEnded) {
        // The same outcome told twice (a script that retries) is no error; any other change is.
        if (trackedtask::isFinal(state) && state == m_tasks[index].state)
            return {};
        return std::unexpected(TaskMonitorError::ended);
    }
    TrackedTask& task = m_tasks[index];
    // Kept before the change because noteTaskChange() is given the old state along with the new
    // record.
    const TrackedTaskState previousState = task.state;
    task.state = state;
    task.detail = *detail;
    task.updatedAt = m_clock->wallNow();
    // A final state ends the tracking. Its deadline is removed as well, so no wake-up is set for a
    // task that is over.
    if (trackedtask::isFinal(state)) {
        task.trackingEnded = true;
        m_deadlines.remove(id);
        releaseAwake(id, QStringLiteral("Task reported ") + trackedtask::rawValue(state) + QStringLiteral("."));
    } else if (state == TrackedTaskState::waitingForUser) {
        // Under another policy the session runs on while the task waits. A later report of running
        // does not start a new session; that takes resumeKeepAwake().
        if (m_preferences.waitingAwakePolicy == TaskWaitingAwakePolicy::endSession)
            releaseAwake(id, QStringLiteral("Task is waiting for user input."));
    } else if (state == TrackedTaskState::unknown) {
        // Tracking and the deadline go on here; only the session ends.
        releaseAwake(id, QStringLiteral("Task reported an unknown state."));
    }
    const QString title = m_tasks[index].title;
    saveArchive();
    scheduleExpiration();
    m_notifications->noteTaskChange(m_tasks[index], previousState);
    m_message = title + QStringLiteral(": ") + trackedtask::title(state) + QStringLiteral(".");
    stateChanged();
    return {};
}

void TaskMonitorController::stopTracking(const QUuid& id, const QString& note) {
    if (!m_enabled || m_terminating)
        return;
    const qsizetype index = indexOf(id);
    // Does nothing for a task that is not held or has already ended, so a second call keeps the
    // first outcome.
    if (index < 0 || m_tasks[index].trackingEnded)
        return;
    endTracking(index, note);
    saveArchive();
    scheduleExpiration();
    stateChanged();
}

std::expected<void, TaskMonitorError> TaskMonitorController::resumeKeepAwake(const QUuid& id) {
    if (!m_enabled)
        return std::unexpected(TaskMonitorError::disabled);
    if (m_terminating)
        return std::unexpected(TaskMonitorError::quitting);
    expireOverdueTasks();
    // Drops sessions that have already ended, so the m_awakeOwners test below answers success only
    // for one still running.
    syncAwakeOwners();
    const qsizetype index = indexOf(id);
    if (index < 0)
        return std::unexpected(TaskMonitorError::missing);
    const TrackedTask& task = m_tasks[index];
    const auto deadline = m_deadlines.constFind(id);
    // Only a running task that asked for Keep Awake at its start and has time left qualifies; a
    // waiting one must report running first.
    if (task.trackingEnded || task.state != TrackedTaskState::running || !task.requestedAwake ||
        deadline == m_deadlines.cend() || *deadline <= m_clock->continuousNow())
        return std::unexpected(TaskMonitorError::cannotResumeAwake);
    if (m_awakeOwners.contains(id))
        return {};
    // Covers the rest of the tracking time, not a fresh period: 45 minutes into a 60-minute task
    // this gives 900 seconds. The clock has moved since the deadline test, hence the second check.
    const double remaining = std::chrono::duration<double>(*deadline - m_clock->continuousNow()).count();
    if (!(remaining > 0) || !m_awake || !m_awake->canStartSession())
        return std::unexpected(TaskMonitorError::cannotResumeAwake);
    const std::optional<QUuid> session = m_awake->startTimedSession(remaining, false, task.title, true);
    if (!session)
        return std::unexpected(TaskMonitorError::cannotResumeAwake);
    m_awakeOwners.insert(id, *session);
    m_message = QStringLiteral("Keep Awake resumed for ") + task.title +
                QStringLiteral(" until its existing tracking deadline.");
    emit changed();
    return {};
}

void TaskMonitorController::setEnabled(bool enabled) {
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    m_notifications->setActive(enabled);
    if (!enabled) {
        // The connections go before the sessions are ended, so closing those does not queue a
        // sync.
        for (const QMetaObject::Connection& connection : std::as_const(m_awakeObservation))
            disconnect(connection);
        m_awakeObservation.clear();
        endOpenTasks(turnedOffNote, true);
        // With retention on, the ended records stay in the list for when the monitor is turned on
        // again; otherwise they go now.
        if (!m_preferences.retainsTasks)
            m_tasks.clear();
        m_message.reset();
        if (m_navigation)
            m_navigation->syncDestinations();
    } else {
        if (m_awake) {
            // A session that ends elsewhere (the user, the keep-awake limits) is no longer the task's.
            const auto follow = [this] {
                // The sync runs after the emitting call has returned, so a session change made by
                // this class is finished before the owners are compared. By then the monitor may
                // be gone or off, hence both tests.
                QPointer<TaskMonitorController> self(this);
                QTimer::singleShot(0, this, [self] {
                    if (self && self->m_enabled)
                        self->syncAwakeOwners();
                });
            };
            KeepAwakeSessions* sessions = m_awake.data();
            m_awakeObservation = {connect(sessions, &KeepAwakeSessions::changed, this, follow),
                                  connect(sessions, &KeepAwakeSessions::enabledChanged, this, follow),
                                  connect(sessions, &KeepAwakeSessions::allSessionsStopped, this, follow),
                                  connect(sessions, &KeepAwakeSessions::environmentEventHandled, this, follow)};
        }
        syncAwakeOwners();
    }
    stateChanged();
}

void TaskMonitorController::expireOverdueTasks() {
    if (m_terminating)
        return;
    const platform::ContinuousClock::Instant now = m_clock->continuousNow();
    // The IDs are gathered first because endTracking() removes entries from m_deadlines, which
    // must not happen while iterating over it.
    QList<QUuid> overdue;
    for (auto it = m_deadlines.cbegin(); it != m_deadlines.cend(); ++it) {
        if (it.value() <= now)
            overdue.push_back(it.key());
    }
    // Nothing due means no save and no signal, so other methods can call this at their start at
    // little cost.
    if (overdue.isEmpty())
        return;
    for (qsizetype n = 0; n < m_tasks.size(); ++n) {
        if (!m_tasks[n].trackingEnded && overdue.contains(m_tasks[n].id))
            endTracking(n, expiredNote);
    }
    saveArchive();
    scheduleExpiration();
    stateChanged();
}

void TaskMonitorController::scheduleExpiration() {
    // One wake-up serves all tasks: it is set for the earliest deadline and replaced on each call.
    // With deadlines at 30 and 60 minutes it fires at 30, and expireOverdueTasks() then sets it
    // for 60.
    m_expiration.reset();
    if (!m_schedulesTimers || !m_enabled || m_terminating || m_deadlines.isEmpty())
        return;
    platform::ContinuousClock::Instant earliest = *m_deadlines.cbegin();
    for (const platform::ContinuousClock::Instant& deadline : std::as_const(m_deadlines))
        earliest = std::min(earliest, deadline);
    QPointer<TaskMonitorController> self(this);
    m_expiration = m_clock->wakeAt(earliest, [self] {
        if (!self)
            return;
        // The wake-up may not be destroyed from within its own call.
        QTimer::singleShot(0, self.data(), [self] {
            if (!self)
                return;
            self->m_expiration.reset();
            self->expireOverdueTasks();
        });
    });
}

void TaskMonitorController::endTracking(qsizetype index, const QString& note) {
    // Ending without a report says nothing about the outcome, so the state becomes unknown. Saving
    // and signalling are left to the callers, which do so once after the last task.
    TrackedTask& task = m_tasks[index];
    task.state = TrackedTaskState::unknown;
    task.trackingEnded = true;
    task.updatedAt = m_clock->wallNow();
    task.detail = boundedTrimmedText(note, TrackedTask::maxDetailCharacters).value_or(QString());
    m_deadlines.remove(task.id);
    releaseAwake(task.id, note);
    withdrawNotification(task.id);
}

void TaskMonitorController::endOpenTasks(const QString& note, bool save) {
    m_expiration.reset();
    for (qsizetype n = 0; n < m_tasks.size(); ++n) {
        if (!m_tasks[n].trackingEnded)
            endTracking(n, note);
    }
    m_deadlines.clear();
    // finishTermination() passes false when the quit snapshot is already stored.
    if (save)
        saveArchive();
    stateChanged();
}

void TaskMonitorController::trimRecords() {
    bool pruned = false;
    // New tasks are prepended, so the search from the back finds the oldest ended record. Open
    // tasks are never dropped: if only those are left, the loop stops and the list stays over
    // maxRecords.
    while (m_tasks.size() > TaskMonitorArchive::maxRecords) {
        const auto last = std::find_if(m_tasks.rbegin(), m_tasks.rend(), [](const TrackedTask& t) { return t.trackingEnded; });
        if (last == m_tasks.rend())
            break;
        withdrawNotification(last->id);
        // A reverse iterator's base() points one element further on, so next() is needed to erase
        // the element found and not its neighbour.
        m_tasks.erase(std::next(last).base());
        pruned = true;
    }
    if (pruned)
        recordsRemoved();
}

bool TaskMonitorController::saveArchive(const std::optional<QList<TrackedTask>>& snapshot) {
    if (!m_preferences.retainsTasks) {
        m_hasUnsavedRecords = false;
        return true;
    }
    // Writing now would destroy data the user has not yet chosen to discard, so the store is left
    // alone and the records held count as unsaved.
    if (m_archiveUnreadable) {
        m_hasUnsavedRecords = !m_tasks.isEmpty();
        return !m_hasUnsavedRecords;
    }
    TaskMonitorArchive archive;
    // endTasksForQuit() passes a snapshot with its tasks closed; other callers save the live list.
    archive.tasks = snapshot.value_or(m_tasks);
    const QByteArray data = QJsonDocument(archive.toJson()).toJson(QJsonDocument::Compact);
    // These conditions are tested before the store is touched, so a list that is too large leaves
    // the earlier archive in place.
    if (!archive.isValid() || data.size() > maxArchiveBytes || !m_defaults) {
        m_hasUnsavedRecords = true;
        m_storageIssue = notSavedIssue;
        return false;
    }
    (void)m_defaults->setValue(TaskMonitorArchive::key, data);
    // Read back at once: a store that did not keep the bytes is told, not trusted.
    if (m_defaults->data(TaskMonitorArchive::key) == data) {
        m_hasUnsavedRecords = false;
        m_storageIssue.reset();
    } else {
        m_hasUnsavedRecords = true;
        m_storageIssue = notSavedIssue;
    }
    return !m_hasUnsavedRecords;
}

void TaskMonitorController::setPreferences(int maximumMinutes, bool retainsTasks,
                                           std::optional<TaskWaitingAwakePolicy> policy) {
    if (m_terminating)
        return;
    TaskMonitorPreferences next;
    next.maximumMinutes = maximumMinutes;
    next.retainsTasks = retainsTasks;
    next.waitingAwakePolicy = policy.value_or(m_preferences.waitingAwakePolicy);
    if (!next.isValid()) {
        m_message = errorDescription(TaskMonitorError::invalid);
        emit changed();
        return;
    }
    const QByteArray data = QJsonDocument(next.toJson()).toJson(QJsonDocument::Compact);
    if (m_defaults)
        (void)m_defaults->setValue(TaskMonitorPreferences::key, data);
    // The new choices take effect only once the store gives the same bytes back; otherwise the old
    // ones stay in use.
    if (!m_defaults || m_defaults->data(TaskMonitorPreferences::key) != data) {
        m_storageIssue = QStringLiteral("Task preferences could not be saved. Try again.");
        emit changed();
        return;
    }
    const bool wasRetaining = m_preferences.retainsTasks;
    m_preferences = next;
    // Records saved by an earlier run that this one never read (its preferences were unreadable) are
    // read before the first save can write over them.
    if (retainsTasks && !wasRetaining && !m_archiveUnreadable)
        readStoredArchive();
    if (next.waitingAwakePolicy == TaskWaitingAwakePolicy::endSession) {
        // Applies the policy to tasks that are already waiting, not just to later reports.
        for (const TrackedTask& task : std::as_const(m_tasks)) {
            if (!task.trackingEnded && task.state == TrackedTaskState::waitingForUser)
                releaseAwake(task.id, QStringLiteral("Task is waiting for user input."));
        }
    }
    // Turning retention off is how saved records, readable or not, are let go; saving other choices
    // with retention already off leaves a stored archive alone.
    if (!retainsTasks && wasRetaining) {
        (void)m_defaults->remove(TaskMonitorArchive::key);
        m_archiveUnreadable = false;
    }
    // readStoredArchive() above may have just set its issue, which must stay visible;
    // saveArchive() below can still raise a new one.
    if (!m_archiveUnreadable)
        m_storageIssue.reset();
    saveArchive();
    stateChanged();
}

void TaskMonitorController::setExportPreferences(bool enabled, bool keepAwake) {
    if (m_terminating)
        return;
    const TaskExportPreferences next{1, enabled, keepAwake};
    const QByteArray data = QJsonDocument(next.toJson()).toJson(QJsonDocument::Compact);
    if (m_defaults)
        (void)m_defaults->setValue(TaskExportPreferences::key, data);
    // A failed save changes only the message; the export choices in use stay as they were.
    if (m_defaults && m_defaults->data(TaskExportPreferences::key) == data)
        m_exportPreferences = next;
    else
        m_message = QStringLiteral("Export tracking preferences could not be saved. Try again.");
    emit changed();
}

void TaskMonitorController::clearEndedTasks() {
    if (!m_enabled || m_terminating)
        return;
    for (const TrackedTask& task : std::as_const(m_tasks)) {
        if (task.trackingEnded)
            withdrawNotification(task.id);
    }
    m_tasks.removeIf([](const TrackedTask& task) { return task.trackingEnded; });
    recordsRemoved();
    saveArchive();
    m_message = QStringLiteral("Ended task records cleared. Active tasks were kept.");
    stateChanged();
}

void TaskMonitorController::copyAllAsJSON(platform::Pasteboard& pasteboard) {
    if (!m_enabled || m_tasks.isEmpty())
        return;
    // Same form as the saved archive but indented, and available with retention off too.
    TaskMonitorArchive archive;
    archive.tasks = m_tasks;
    const QString text = QString::fromUtf8(QJsonDocument(archive.toJson()).toJson());
    m_message = pasteboard.write(platform::Pasteboard::plainTextItem(text)) ? QStringLiteral("All task records copied as JSON.")
                                                                          : QStringLiteral("Copy failed. Try again.");
    emit changed();
}

QString TaskMonitorController::taskDetails(const TrackedTask& task) {
    const QString separator = QStringLiteral(" · ");
    return QStringList{task.title,
                       trackedtask::title(task.kind) + separator + TrackedTask::reporterText(task.reporter),
                       trackedtask::title(task.state) + separator + QStringLiteral("Updated ") +
                           QLocale().toString(task.updatedAt.toLocalTime(), QLocale::ShortFormat),
                       task.detail, QStringLiteral("Task ID: ") + taskIdText(task.id)}
        .join(QLatin1Char('\n'));
}

void TaskMonitorController::copyTask(const QUuid& id, bool idOnly, platform::Pasteboard& pasteboard) {
    const qsizetype index = indexOf(id);
    if (!m_enabled || index < 0)
        return;
    const QString text = idOnly ? taskIdText(id) : taskDetails(m_tasks[index]);
    if (pasteboard.write(platform::Pasteboard::plainTextItem(text)))
        m_message = idOnly ? QStringLiteral("Task ID copied.") : QStringLiteral("Task details copied.");
    else
        m_message = QStringLiteral("Copy failed. Try again.");
    emit changed();
}

bool TaskMonitorController::needsQuitReview() const {
    // With retention off the answer is no, whatever is still running.
    return m_preferences.retainsTasks && (runningTasks() > 0 || m_hasUnsavedRecords);
}

bool TaskMonitorController::endTasksForQuit() {
    // From here on starts and reports are refused, and stops and expiry do nothing, so the saved
    // snapshot is not overtaken by later changes.
    m_terminating = true;
    m_expiration.reset();
    // Works on a copy: the live tasks, their deadlines and their sessions stay as they are, so
    // prepareForQuit() can carry on with them.
    QList<TrackedTask> snapshot = m_tasks;
    const QDateTime now = m_clock->wallNow();
    for (TrackedTask& task : snapshot) {
        if (task.trackingEnded)
            continue;
        task.state = TrackedTaskState::unknown;
        task.trackingEnded = true;
        task.updatedAt = now;
        task.detail = quitNote;
    }
    m_terminationSnapshotSaved = saveArchive(snapshot);
    return m_terminationSnapshotSaved;
}

void TaskMonitorController::prepareForQuit() {
    // Takes endTasksForQuit() back. The flag must be cleared first, since expireOverdueTasks() and
    // scheduleExpiration() do nothing useful while it is set.
    m_terminating = false;
    m_notifications->setActive(m_enabled);
    m_terminationSnapshotSaved = false;
    // The saved records show the open tasks again; deadlines that passed meanwhile end them now.
    saveArchive();
    expireOverdueTasks();
    scheduleExpiration();
}

void TaskMonitorController::finishTermination() {
    const bool saved = m_terminationSnapshotSaved;
    // A stored snapshot already shows the tasks as ended by the quit, so saving is tried again
    // only where that failed. The live tasks' sessions and notifications are let go now.
    endOpenTasks(quitNote, !saved);
}

bool TaskMonitorController::ownsLiveSession(const QUuid& session) const {
    // A session must be both active and marked as a task session; otherwise the methods here leave
    // it alone.
    return m_awake && std::ranges::any_of(m_awake->activeSessions(), [&](const KeepAwakeSessions::Active& s) {
               return s.id == session && s.isTaskSession;
           });
}

void TaskMonitorController::releaseAwake(const QUuid& id, const QString& message) {
    const auto found = m_awakeOwners.find(id);
    if (found == m_awakeOwners.end())
        return;
    // The ID is copied because erase() invalidates the iterator. The owner is removed before
    // endSession(), so whatever that call sets off finds the task already without a session.
    const QUuid session = *found;
    m_awakeOwners.erase(found);
    if (ownsLiveSession(session))
        m_awake->endSession(session, message);
}

void TaskMonitorController::syncAwakeOwners() {
    QHash<QUuid, QUuid> kept;
    for (auto it = m_awakeOwners.cbegin(); it != m_awakeOwners.cend(); ++it) {
        if (ownsLiveSession(it.value()))
            kept.insert(it.key(), it.value());
    }
    if (kept != m_awakeOwners)
        m_awakeOwners = std::move(kept);
    // Sent even when no owner was dropped, since this also passes on changes in Keep Awake itself.
    emit changed();
}

} // namespace talvorn
