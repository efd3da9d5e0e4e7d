#pragma once

#include "TALVORN/automation/tasks/TrackedTask.h"

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <optional>

namespace talvorn {

// One announcement of a tracked task's state: its texts and the identifier under which a newer
// announcement of the same task replaces it. A task's note never goes into a notification.
struct TaskNotificationEvent {
    static const QString identifierPrefix;
    static const QString category;

    QUuid taskID;
    // New for every event, so a queued event can be told from the task's latest.
    QUuid revision;
    TrackedTaskState state = TrackedTaskState::running;
    QString title;
    QString body;

    friend bool operator==(const TaskNotificationEvent&, const TaskNotificationEvent&) = default;

    static TaskNotificationEvent make(const TrackedTask& task, bool includesTaskNames);
    // "talvorn.task." + the task's upper-case UUID: the task's, never the revision's.
    QString identifier() const;
};

// The user's notification choices, one JSON object under "talvorn.tasks.notifications.v1".
struct TaskNotificationPreferences {
    static const QString key;
    static constexpr qsizetype maxStoredBytes = 4096;

    int version = 1;
    bool enabled = false;
    bool waitingForUser = true;
    bool completed = true;
    bool failed = true;
    bool includesTaskNames = false;

    friend bool operator==(const TaskNotificationPreferences&, const TaskNotificationPreferences&) = default;

    // Whether a task reaching `state` is announced: only waiting, completed and failed can be.
    bool announces(TrackedTaskState state) const;
    QByteArray toJson() const;
    // All six keys required, each of its type.
    static std::optional<TaskNotificationPreferences> fromJson(const QByteArray& data);
};

} // namespace talvorn
