/*
 * Turns changes of task state into desktop notifications and takes them back once they are out of
 * date. Public calls only update the queue, the pending removals and the latest revision per task;
 * a single worker, work(), then talks to the service, removals first and events one at a time. An
 * event counts only while its revision is the one recorded for its task, which is tested again
 * after each asynchronous answer. Preferences are loaded at construction, and a new set takes
 * effect only once it has been stored.
 */
#include "TALVORN/automation/taskbridge/TaskNotificationController.h"

#include "platform/defaults/Defaults.h"

#include <QPointer>
#include <QTimer>

namespace talvorn {

const QString TaskNotificationController::preferencesUnreadable = QStringLiteral(
    "Notification preferences could not be read. Notifications are off. Review and save your choices to replace "
    "the unreadable settings.");
const QString TaskNotificationController::preferencesNotSaved =
    QStringLiteral("Notification preferences could not be saved. Try again.");
const QString TaskNotificationController::eventsSkipped = QStringLiteral(
    "Some task notifications were skipped because too many reports arrived at once. All accepted reports remain "
    "in Task Monitor.");
const QString TaskNotificationController::deliveryFailed = QStringLiteral(
    "A task notification could not be delivered. The report is available in Task Monitor; check the system's "
    "notification settings.");

TaskNotificationController::TaskNotificationController(platform::Defaults* defaults,
                                                       std::shared_ptr<TaskNotificationDelivering> service,
                                                       QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_service(std::move(service)) {
    load();
}

TaskNotificationController::~TaskNotificationController() {
    // The service's answers are dropped with it; nothing of the worker outlives this.
    m_cancelled = true;
}

void TaskNotificationController::load() {
    if (!m_defaults || !m_defaults->value(TaskNotificationPreferences::key))
        return;
    const std::optional<QByteArray> data = m_defaults->data(TaskNotificationPreferences::key);
    std::optional<TaskNotificationPreferences> decoded;
    // A value above the size limit is not parsed and ends up as unreadable, just like damaged
    // JSON.
    if (data && data->size() <= TaskNotificationPreferences::maxStoredBytes)
        decoded = TaskNotificationPreferences::fromJson(*data);
    // Unreadable: notifications stay off and the stored value waits for the next save.
    if (!decoded || decoded->version != 1) {
        m_issue = preferencesUnreadable;
        return;
    }
    m_preferences = *decoded;
}

void TaskNotificationController::setIssue(std::optional<QString> issue) {
    m_issue = std::move(issue);
    emit changed();
}

void TaskNotificationController::setPreferences(const TaskNotificationPreferences& preferences) {
    // load() accepts version 1 only, so any other would be unreadable at the next start.
    if (preferences.version != 1)
        return;
    const QByteArray bytes = preferences.toJson();
    // Stored and read back before anything else changes: after a failed save the old preferences,
    // the queue and the notifications already shown stay as they are.
    const bool stored = m_defaults && m_defaults->setValue(TaskNotificationPreferences::key, bytes).has_value() &&
                        m_defaults->data(TaskNotificationPreferences::key) == bytes;
    if (!stored) {
        setIssue(preferencesNotSaved);
        return;
    }
    m_preferences = preferences;
    m_issue.reset();
    // Whatever changed, only reports from now on notify.
    m_revisions.clear();
    m_queue.clear();
    // Takes down what is already shown. An event that is with the service at this moment has lost
    // its revision above, so it is not posted or is removed again afterwards.
    m_removeAll = true;
    startWorker();
    emit changed();
}

// Switching on only sets the flag; changes that happened while it was off are not announced later.
void TaskNotificationController::setActive(bool active) {
    if (active == m_enabled)
        return;
    m_enabled = active;
    if (active)
        return;
    // Worked out before the revisions are cleared, since they are one of the two reasons for a
    // removal. With notifications off and no revision recorded, the service is left alone.
    const bool removalDue = m_preferences.enabled || !m_revisions.isEmpty();
    m_revisions.clear();
    m_queue.clear();
    if (removalDue) {
        m_removeAll = true;
        startWorker();
    }
}

void TaskNotificationController::noteTaskChange(const TrackedTask& task, TrackedTaskState previousState) {
    if (task.state == previousState)
        return;
    // Comes before the checks below, so that a task moving to a state that is not announced still
    // loses the notification of its old state.
    withdraw(task.id);
    if (!m_enabled || !m_preferences.enabled || !m_preferences.announces(task.state))
        return;
    if (notchCovers && notchCovers(task.state))
        return;
    const TaskNotificationEvent event = TaskNotificationEvent::make(task, m_preferences.includesTaskNames);
    // When the queue is full, the oldest waiting event makes room for the new one. Its revision
    // goes too, so a later withdraw() does not ask for the removal of something that was not
    // posted.
    if (m_queue.size() >= maxQueued) {
        m_revisions.remove(m_queue.takeFirst().taskID);
        m_issue = eventsSkipped;
        emit changed();
    }
    m_revisions.insert(event.taskID, event.revision);
    m_queue.append(event);
    startWorker();
}

void TaskNotificationController::withdraw(const QUuid& taskID) {
    // No recorded revision means there is nothing to take back, so the worker is not woken.
    if (m_revisions.remove(taskID) == 0)
        return;
    m_queue.removeIf([&](const TaskNotificationEvent& event) { return event.taskID == taskID; });
    m_removals.append(TaskNotificationEvent::identifierPrefix + taskIdText(taskID));
    // Past the limit the single removals are replaced by one complete removal, which keeps the
    // list from growing without bound.
    if (m_removals.size() > maxRemovals) {
        m_removals.clear();
        m_removeAll = true;
    }
    startWorker();
}

void TaskNotificationController::startWorker() {
    // m_working stays true across the service's answers until work() runs out of events. Changes
    // made meanwhile only add to the lists, and the running worker finds them.
    if (m_working || !m_service)
        return;
    m_working = true;
    // Runs after the caller's turn, so that a burst of reports is taken in one go.
    QTimer::singleShot(0, this, &TaskNotificationController::work);
}

// Asked when the event leaves the queue, after the permission answer and after posting, because
// settings and task state can change in between. A newer event of the same task has replaced the
// revision, and a withdrawn task has none.
bool TaskNotificationController::shouldDeliver(const TaskNotificationEvent& event) const {
    return !m_cancelled && m_enabled && m_preferences.enabled && m_preferences.announces(event.state) &&
           m_revisions.value(event.taskID) == event.revision;
}

void TaskNotificationController::work() {
    QPointer<TaskNotificationController> self(this);
    while (!m_cancelled) {
        if (m_removeAll) {
            // Flag and list are cleared before the call, so removals asked for while it runs are
            // kept for the next round. work() goes on only from the answer; events posted earlier
            // could be swept away with the old ones.
            m_removeAll = false;
            m_removals.clear();
            m_service->removeAll([self] {
                if (self)
                    self->work();
            });
            return;
        }
        // Removals go out before the next event is posted: their identifiers are built from the
        // task id alone, so a late one could hit the task's new notification.
        if (!m_removals.isEmpty())
            m_service->remove(std::exchange(m_removals, {}));
        if (m_queue.isEmpty())
            break;
        const TaskNotificationEvent event = m_queue.takeFirst();
        if (!shouldDeliver(event))
            continue;
        m_service->authorizationStatus([self, event](TaskNotificationDelivering::Authorization authorization) {
            if (!self)
                return;
            if (self->m_permission != authorization.permission) {
                self->m_permission = authorization.permission;
                emit self->changed();
            }
            // An event turned away here is dropped, not queued again, and the worker moves on to
            // the next.
            if (!authorization.allowsAlerts || !self->shouldDeliver(event)) {
                self->work();
                return;
            }
            self->m_service->deliver(event, [self, event](std::expected<void, QString> delivered) {
                if (!self)
                    return;
                if (delivered) {
                    // Superseded while it was being posted: it goes again at once.
                    if (!self->shouldDeliver(event))
                        self->m_service->remove({event.identifier()});
                } else if (self->shouldDeliver(event)) {
                    // Only a failure of an event that still counts is worth telling; a superseded
                    // one would have been taken back anyway.
                    self->setIssue(deliveryFailed);
                }
                self->work();
            });
        });
        // Leaves the loop with m_working still true, since the callbacks above re-enter work()
        // when the service has answered.
        return;
    }
    m_working = false;
}

void TaskNotificationController::refreshPermission(bool) {
    // The desktop's service asks nobody: a request and a plain read are the same question.
    if (m_checkingPermission || !m_service)
        return;
    // Lets one check run at a time. changed() goes out at its start and its end, so a view can
    // follow the progress.
    m_checkingPermission = true;
    emit changed();
    QPointer<TaskNotificationController> self(this);
    m_service->authorizationStatus([self](TaskNotificationDelivering::Authorization authorization) {
        if (!self)
            return;
        self->m_permission = authorization.permission;
        self->m_checkingPermission = false;
        emit self->changed();
    });
}

} // namespace talvorn
