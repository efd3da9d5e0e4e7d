/*
 * Builds the texts and identifier of a task announcement, and turns the notification choices into
 * JSON and back. An event is a snapshot: later changes to the task do not reach it. Its identifier
 * depends on the task's ID alone, so successive events of one task share it while their revisions
 * differ. Writing and reading the choices use the same six keys, and reading gives a complete
 * record or nothing.
 */
#include "TALVORN/automation/taskbridge/TaskNotificationEvent.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace talvorn {

const QString TaskNotificationEvent::identifierPrefix = QStringLiteral("talvorn.task.");
const QString TaskNotificationEvent::category = QStringLiteral("talvorn.task-report.v1");
const QString TaskNotificationPreferences::key = QStringLiteral("talvorn.tasks.notifications.v1");

// Only a task reported by an agent log has its kind in the title. A failed one is titled with the
// kind and " Stopped with an Error", while the same state from another reporter reads "Task
// Failed".
TaskNotificationEvent TaskNotificationEvent::make(const TrackedTask& task, bool includesTaskNames) {
    TaskNotificationEvent event;
    event.taskID = task.id;
    event.revision = QUuid::createUuid();
    event.state = task.state;
    const bool agent = task.reporter == TrackedTask::Reporter::agentLog;
    const QString kind = trackedtask::title(task.kind);
    switch (task.state) {
    case TrackedTaskState::waitingForUser:
        event.title =
            agent ? kind + QStringLiteral(" Needs Your Input") : QStringLiteral("Task Needs Your Input");
        break;
    case TrackedTaskState::completed:
        event.title = agent ? kind + QStringLiteral(" Finished Its Turn") : QStringLiteral("Task Completed");
        break;
    case TrackedTaskState::failed:
        event.title = agent ? kind + QStringLiteral(" Stopped with an Error") : QStringLiteral("Task Failed");
        break;
    default:
        event.title = agent ? kind + QStringLiteral(" Updated") : QStringLiteral("Task Updated");
        break;
    }
    const QString review = QStringLiteral("Open Task Monitor to review the latest report.");
    // With names included, a task titled "Build" gives "Build. Open Task Monitor to review the
    // latest report."
    event.body = includesTaskNames ? task.title + QStringLiteral(". ") + review : review;
    return event;
}

QString TaskNotificationEvent::identifier() const {
    return identifierPrefix + taskIdText(taskID);
}

// The enabled switch is not consulted, so true means only that this state is chosen; a caller has
// to test enabled itself.
bool TaskNotificationPreferences::announces(TrackedTaskState state) const {
    switch (state) {
    case TrackedTaskState::waitingForUser:
        return waitingForUser;
    case TrackedTaskState::completed:
        return completed;
    case TrackedTaskState::failed:
        return failed;
    default:
        return false;
    }
}

QByteArray TaskNotificationPreferences::toJson() const {
    const QJsonObject object{{QStringLiteral("version"), version},
                             {QStringLiteral("enabled"), enabled},
                             {QStringLiteral("waitingForUser"), waitingForUser},
                             {QStringLiteral("completed"), completed},
                             {QStringLiteral("failed"), failed},
                             {QStringLiteral("includesTaskNames"), includesTaskNames}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<TaskNotificationPreferences> TaskNotificationPreferences::fromJson(const QByteArray& data) {
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue version = object.value(QLatin1String("version"));
    // JSON numbers are doubles, so the value must be whole and small enough for the conversion to
    // int: 1 passes, 1.5 and 2e9 do not. Which versions are supported is not decided here.
    if (!version.isDouble() || version.toDouble() != std::floor(version.toDouble()) ||
        std::abs(version.toDouble()) > 1e9)
        return std::nullopt;
    TaskNotificationPreferences preferences;
    preferences.version = int(version.toDouble());
    // Each key is paired with a pointer to the member it fills. A new boolean choice has to be
    // added both here and in toJson(), or it will not survive being stored.
    for (const auto& [name, field] :
         {std::pair{"enabled", &TaskNotificationPreferences::enabled},
          std::pair{"waitingForUser", &TaskNotificationPreferences::waitingForUser},
          std::pair{"completed", &TaskNotificationPreferences::completed},
          std::pair{"failed", &TaskNotificationPreferences::failed},
          std::pair{"includesTaskNames", &TaskNotificationPreferences::includesTaskNames}}) {
        const QJsonValue value = object.value(QLatin1String(name));
        // A missing key gives an undefined value, so it is refused here just as 1 or "true" would
        // be.
        if (!value.isBool())
            return std::nullopt;
        preferences.*field = value.toBool();
    }
    return preferences;
}

} // namespace talvorn
