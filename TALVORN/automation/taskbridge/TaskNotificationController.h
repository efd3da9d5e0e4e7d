#pragma once

#include "TALVORN/automation/taskbridge/TaskNotificationDelivering.h"
#include "TALVORN/automation/taskbridge/TaskNotificationEvent.h"
#include "TALVORN/automation/tasks/TrackedTask.h"
#include "TALVORN/vocabulary/StatisticsNotificationPermission.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn::platform {
class Defaults;
}

namespace talvorn {

// Turns the task monitor's reported changes into desktop notifications, at most one per task: a new
// state withdraws the task's earlier notification before the next is queued. One worker posts the
// queue in order, withdrawals first, and asks again after every wait whether an event is still the
// task's latest and still wanted. Owned by the task monitor; main thread.
class TaskNotificationController final : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype maxQueued = 128;
    static constexpr qsizetype maxRemovals = 128;
    static const QString preferencesUnreadable;
    static const QString preferencesNotSaved;
    static const QString eventsSkipped;
    static const QString deliveryFailed;

    TaskNotificationController(platform::Defaults* defaults, std::shared_ptr<TaskNotificationDelivering> service,
                               QObject* parent = nullptr);
    ~TaskNotificationController() override;

    const TaskNotificationPreferences& preferences() const { return m_preferences; }
    StatisticsNotificationPermission permission() const { return m_permission; }
    const std::optional<QString>& issue() const { return m_issue; }
    bool isCheckingPermission() const { return m_checkingPermission; }
    // Whether the worker still has something to do (tests).
    bool isWorking() const { return m_working; }

    // Stores the whole record, read back; a saved choice withdraws every task notification shown.
    void setPreferences(const TaskNotificationPreferences& preferences);
    // The task monitor's on/off state; off withdraws what this run showed.
    void setActive(bool active);
    // After each report, with the task as it now stands and the state it had before.
    void noteTaskChange(const TrackedTask& task, TrackedTaskState previousState);
    // The task's notification, queued or shown, goes.
    void withdraw(const QUuid& taskID);
    // Reads the permission again; a check already running is joined rather than repeated.
    void refreshPermission(bool request);

    // Installed by the notch island: true when it announces that outcome itself.
    std::function<bool(TrackedTaskState state)> notchCovers;

signals:
    void changed();

private:
    void load();
    void startWorker();
    void work();
    bool shouldDeliver(const TaskNotificationEvent& event) const;
    void setIssue(std::optional<QString> issue);

    platform::Defaults* m_defaults;
    std::shared_ptr<TaskNotificationDelivering> m_service;
    TaskNotificationPreferences m_preferences;
    StatisticsNotificationPermission m_permission = StatisticsNotificationPermission::unchecked;
    std::optional<QString> m_issue;
    bool m_checkingPermission = false;
    bool m_enabled = false;
    QList<TaskNotificationEvent> m_queue;
    QHash<QUuid, QUuid> m_revisions;
    QStringList m_removals;
    bool m_removeAll = false;
    bool m_working = false;
    bool m_cancelled = false;
};

} // namespace talvorn
