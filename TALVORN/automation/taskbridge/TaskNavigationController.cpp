/*
 * Keeps the thread links of tracked tasks in memory, stores one yes/no preference, and works
 * through requests to open a link one at a time. openCodexThread() queues a request with a
 * snapshot of the link; runNext() checks it again when its turn comes and passes it to the opener;
 * finish() reports the outcome and starts the next. The token of the latest request is shared
 * state that makes older requests give way. After construction, changes to links, preference or
 * issue are followed by changed().
 */
#include "TALVORN/automation/taskbridge/TaskNavigationController.h"

#include "TALVORN/automation/taskbridge/TaskCodexOpening.h"
#include "TALVORN/automation/taskbridge/TaskNotificationController.h"
#include "TALVORN/automation/tasks/TaskMonitorController.h"
#include "platform/defaults/Defaults.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>

namespace talvorn {

const QString TaskNavigationPreferences::key = QStringLiteral("talvorn.tasks.navigation.v1");
const QString TaskNavigationController::preferencesUnreadable = QStringLiteral(
    "Task navigation preferences could not be read. Automatic opening is off. Review and save your choice to "
    "replace the unreadable settings.");
const QString TaskNavigationController::preferencesNotSaved =
    QStringLiteral("Task navigation preferences could not be saved. Try again.");

// The result has no spaces, as in {"version":1,"opensCodexFromNotifications":false}. Saving
// compares these exact bytes with what the defaults give back.
QByteArray TaskNavigationPreferences::toJson() const {
    // Written by hand so that "version" comes first, as readers of the stored value expect.
    return QByteArrayLiteral("{\"version\":") + QByteArray::number(version) +
           QByteArrayLiteral(",\"opensCodexFromNotifications\":") +
           (opensCodexFromNotifications ? QByteArrayLiteral("true") : QByteArrayLiteral("false")) + '}';
}

std::optional<TaskNavigationPreferences> TaskNavigationPreferences::fromJson(const QByteArray& data) {
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue version = object.value(QLatin1String("version"));
    const QJsonValue opens = object.value(QLatin1String("opensCodexFromNotifications"));
    // JSON numbers arrive as doubles, so the version must be whole and small enough for the
    // conversion to int below: 1.5 and 2e9 are refused. A version of 2 passes here and is turned
    // down in load(). A missing key is neither a number nor a bool and fails as well.
    if (!version.isDouble() || version.toDouble() != std::floor(version.toDouble()) ||
        std::abs(version.toDouble()) > 1e9 || !opens.isBool())
        return std::nullopt;
    return TaskNavigationPreferences{int(version.toDouble()), opens.toBool()};
}

TaskNavigationController::TaskNavigationController(platform::Defaults* defaults, TaskMonitorController* monitor,
                                                   std::unique_ptr<TaskCodexOpening> opener, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_monitor(monitor)
    , m_opener(std::move(opener)) {
    load();
}

TaskNavigationController::~TaskNavigationController() = default;

// Called from the constructor, before anyone can be connected to changed(), so it emits nothing.
// With no stored value the defaults stand, with opening off and no issue.
void TaskNavigationController::load() {
    if (!m_defaults || !m_defaults->value(TaskNavigationPreferences::key))
        return;
    const std::optional<QByteArray> data = m_defaults->data(TaskNavigationPreferences::key);
    std::optional<TaskNavigationPreferences> decoded;
    // The size is checked before parsing: 4096 bytes are still read, 4097 are not. Missing data,
    // too much data and bad JSON all leave `decoded` empty and end in the same issue.
    if (data && data->size() <= TaskNavigationPreferences::maxStoredBytes)
        decoded = TaskNavigationPreferences::fromJson(*data);
    if (!decoded || decoded->version != 1) {
        m_issue = preferencesUnreadable;
        return;
    }
    m_preferences = *decoded;
}

// Also false once the monitor has been destroyed, so after a true result m_monitor can be
// dereferenced.
bool TaskNavigationController::monitorAccepts() const {
    return m_monitor && m_monitor->isEnabled() && !m_monitor->isTerminating();
}

namespace {

// Null when no task has this id. The pointer leads into the monitor's own container, so use it at
// once and do not keep it across calls that may change the tasks.
const TrackedTask* findTask(const TaskMonitorController& monitor, const QUuid& id) {
    const auto& tasks = monitor.tasks();
    const auto it = std::ranges::find_if(tasks, [&](const TrackedTask& task) { return task.id == id; });
    return it == tasks.end() ? nullptr : &*it;
}

} // namespace

void TaskNavigationController::setDestination(const TaskCodexDestination& destination, const QUuid& taskID) {
    if (!monitorAccepts())
        return;
    const TrackedTask* task = findTask(*m_monitor, taskID);
    if (!task || task->kind != TrackedTaskKind::codex ||
        (task->reporter != TrackedTask::Reporter::manual && task->reporter != TrackedTask::Reporter::agentLog))
        return;
    // Replaces an earlier link of the task. A waiting request whose snapshot differs from the new
    // link is then refused as unavailable in runNext().
    m_destinations.insert(taskID, destination);
    m_issue.reset();
    emit changed();
}

std::expected<void, TaskNavigationError> TaskNavigationController::saveLink(const QString& link, const QUuid& taskID) {
    // Eligibility first: a malformed link on a task that cannot hold one is "unavailable".
    const TrackedTask* task = monitorAccepts() ? findTask(*m_monitor, taskID) : nullptr;
    if (!task || task->kind != TrackedTaskKind::codex || task->reporter != TrackedTask::Reporter::manual)
        return std::unexpected(TaskNavigationError::unavailable);
    const auto destination = TaskCodexDestination::fromLink(link);
    if (!destination)
        return std::unexpected(destination.error());
    // The checks above are stricter than those in setDestination(), which also takes tasks
    // reported by agent logs, so the link is not ignored there and success can be returned.
    setDestination(*destination, taskID);
    return {};
}

void TaskNavigationController::removeDestination(const QUuid& taskID) {
    m_destinations.remove(taskID);
    m_issue.reset();
    emit changed();
}

void TaskNavigationController::openCodexThread(const QUuid& taskID, bool fromNotification,
                                               std::function<void(bool opened)> done) {
    Opening opening;
    opening.token = QUuid::createUuid();
    opening.taskID = taskID;
    // A missing link is not refused here: the snapshot stays empty and runNext() reports the
    // request as unavailable in its turn.
    if (const auto it = m_destinations.constFind(taskID); it != m_destinations.cend())
        opening.snapshot = *it;
    opening.fromNotification = fromNotification;
    opening.done = std::move(done);
    // From here on older requests no longer match. If A is running and B and then C are asked for,
    // B is finished with false when its turn comes and only C goes to the opener.
    m_openingRevision = opening.token;
    m_openingTaskID = taskID;
    m_issue.reset();
    m_waiting.append(std::move(opening));
    emit changed();
    if (!m_running)
        runNext();
}

void TaskNavigationController::finish(const Opening& opening, bool opened) {
    // A newer request has put its own token and task here, and these must survive the end of an
    // older one.
    if (m_openingRevision == opening.token) {
        m_openingRevision.reset();
        m_openingTaskID.reset();
    }
    emit changed();
    // m_running is still true here, so a request made from within this callback is only queued;
    // the runNext() below picks it up, and two openings do not overlap.
    if (opening.done)
        opening.done(opened);
    runNext();
}

void TaskNavigationController::runNext() {
    if (m_waiting.isEmpty()) {
        m_running = false;
        return;
    }
    m_running = true;
    const Opening opening = m_waiting.takeFirst();
    // A newer request came meanwhile: this one gives way without a word.
    if (m_openingRevision != opening.token) {
        finish(opening, false);
        return;
    }
    // Checked at the request's turn, not when it was made: meanwhile the monitor may have been
    // turned off, the task dropped, or the link removed or replaced.
    const auto current = m_destinations.constFind(opening.taskID);
    const bool available = monitorAccepts() && findTask(*m_monitor, opening.taskID) && opening.snapshot &&
                           current != m_destinations.cend() && *current == *opening.snapshot;
    if (!available) {
        m_issue = errorDescription(TaskNavigationError::unavailable);
        finish(opening, false);
        return;
    }
    // An opening the settings do not allow is no failure, so `done` gets false and no issue is
    // raised. The settings are those of this moment, not of the click.
    if (opening.fromNotification) {
        TaskNotificationController* notifications = m_monitor->notifications();
        if (!m_preferences.opensCodexFromNotifications || !notifications || !notifications->preferences().enabled) {
            finish(opening, false);
            return;
        }
    }
    if (!m_opener) {
        m_issue = errorDescription(TaskNavigationError::missingApplication);
        finish(opening, false);
        return;
    }
    // The answer may come after this controller is gone; then nothing is touched and `done` is not
    // called.
    QPointer<TaskNavigationController> self(this);
    m_opener->open(*opening.snapshot, [self, opening](std::expected<void, TaskNavigationError> delivered) {
        if (!self)
            return;
        if (!delivered) {
            // The error is shown only if this is still the latest request and the link is
            // unchanged; otherwise it would speak of something the user has already replaced.
            // `done` gets false in either case.
            const auto now = self->m_destinations.constFind(opening.taskID);
            if (self->m_openingRevision == opening.token && now != self->m_destinations.cend() &&
                *now == *opening.snapshot)
                self->m_issue = errorDescription(delivered.error());
        }
        self->finish(opening, delivered.has_value());
    });
}

void TaskNavigationController::syncDestinations() {
    QHash<QUuid, TaskCodexDestination> kept;
    if (m_monitor) {
        for (auto it = m_destinations.cbegin(); it != m_destinations.cend(); ++it) {
            if (findTask(*m_monitor, it.key()))
                kept.insert(it.key(), it.value());
        }
    }
    // Comparing the filtered copy keeps changed() quiet when no link was dropped. Without a
    // monitor the copy is empty, so all links go.
    if (kept == m_destinations)
        return;
    m_destinations = std::move(kept);
    emit changed();
}

void TaskNavigationController::setOpensCodexFromNotifications(bool opens) {
    const TaskNavigationPreferences next{1, opens};
    const QByteArray bytes = next.toJson();
    // The value is read back after writing, and the preference in memory changes only if the bytes
    // are the same. On failure the old choice stays, and changed() is emitted all the same so that
    // a switch already moved can return to it.
    const bool stored = m_defaults && m_defaults->setValue(TaskNavigationPreferences::key, bytes).has_value() &&
                        m_defaults->data(TaskNavigationPreferences::key) == bytes;
    if (stored) {
        m_preferences = next;
        m_issue.reset();
    } else {
        m_issue = preferencesNotSaved;
    }
    emit changed();
}

} // namespace talvorn
