#pragma once

#include "TALVORN/automation/taskbridge/TaskCodexDestination.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUuid>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn::platform {
class Defaults;
}

namespace talvorn {

class TaskCodexOpening;
class TaskMonitorController;

// Whether a click on a linked task's notification opens its Codex thread; one JSON object under
// "talvorn.tasks.navigation.v1", "version" first.
struct TaskNavigationPreferences {
    static const QString key;
    static constexpr qsizetype maxStoredBytes = 4096;

    int version = 1;
    bool opensCodexFromNotifications = false;

    friend bool operator==(const TaskNavigationPreferences&, const TaskNavigationPreferences&) = default;
    QByteArray toJson() const;
    // Both keys required, each of its type.
    static std::optional<TaskNavigationPreferences> fromJson(const QByteArray& data);
};

// The Codex thread links of tracked Codex tasks, in memory only, and opening them: from a task's record
// or from a click on its notification when the user allowed that. Openings run one after another;
// each is checked against the latest request and against the link as it was when asked. Owned by the
// task monitor; main thread.
class TaskNavigationController final : public QObject {
    Q_OBJECT
public:
    static const QString preferencesUnreadable;
    static const QString preferencesNotSaved;

    // Null opener: Codex is never found.
    TaskNavigationController(platform::Defaults* defaults, TaskMonitorController* monitor,
                             std::unique_ptr<TaskCodexOpening> opener, QObject* parent = nullptr);
    ~TaskNavigationController() override;

    const QHash<QUuid, TaskCodexDestination>& destinations() const { return m_destinations; }
    const TaskNavigationPreferences& preferences() const { return m_preferences; }
    const std::optional<QString>& issue() const { return m_issue; }
    const std::optional<QUuid>& openingTaskID() const { return m_openingTaskID; }

    // Kept for a tracked Codex task reported by hand or by agent logs; anything else is ignored.
    void setDestination(const TaskCodexDestination& destination, const QUuid& taskID);
    // A link the user typed, for a Codex task reported by hand.
    std::expected<void, TaskNavigationError> saveLink(const QString& link, const QUuid& taskID);
    void removeDestination(const QUuid& taskID);
    // Delivers the task's link to Codex after any opening still running; `done` gets whether it was
    // delivered. From a notification it is tried only when the user allowed that and task
    // notifications are on.
    void openCodexThread(const QUuid& taskID, bool fromNotification, std::function<void(bool opened)> done = {});
    // Drops the links of tasks the monitor no longer holds.
    void syncDestinations();
    void setOpensCodexFromNotifications(bool opens);

signals:
    void changed();

private:
    struct Opening {
        QUuid token;
        QUuid taskID;
        std::optional<TaskCodexDestination> snapshot;
        bool fromNotification = false;
        std::function<void(bool)> done;
    };
    bool monitorAccepts() const;
    void load();
    void runNext();
    void finish(const Opening& opening, bool opened);

    platform::Defaults* m_defaults;
    QPointer<TaskMonitorController> m_monitor;
    std::unique_ptr<TaskCodexOpening> m_opener;
    QHash<QUuid, TaskCodexDestination> m_destinations;
    TaskNavigationPreferences m_preferences;
    std::optional<QString> m_issue;
    std::optional<QUuid> m_openingTaskID;
    std::optional<QUuid> m_openingRevision;
    QList<Opening> m_waiting;
    bool m_running = false;
};

} // namespace talvorn
