#pragma once

#include "TALVORN/automation/tasks/TrackedTask.h"
#include "platform/power/ContinuousClock.h"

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
} // namespace talvorn::platform

namespace talvorn {

class KeepAwakeController;

// The one model of the task monitor, on the main thread: the tasks the user, scripts and the
// application's own exports report, the limits on them, each task's end at its deadline on the
// continuous clock (time asleep counts), the keep-awake session a task asked for, and the saved
// records. Every report must come the way its task was started, and an outcome is never changed.
class TaskMonitorController final : public QObject {
    Q_OBJECT
public:
    static constexpr int maxOpenTasks = 32;
    static constexpr qsizetype maxArchiveBytes = 262144;
    static const QString notSavedIssue;
    static const QString expiredNote;
    static const QString turnedOffNote;
    static const QString stoppedNote;

    struct Dependencies {
        platform::Defaults* defaults = nullptr;
        // Null: no task may keep the computer awake.
        QPointer<KeepAwakeController> awake;
        platform::ContinuousClock* clock = nullptr;
        // False: no deadline wakes the monitor (tests drive expiry themselves).
        bool schedulesTimers = true;
        // The preferences as the model read them.
        TaskMonitorPreferences preferences;
    };

    explicit TaskMonitorController(Dependencies dependencies, QObject* parent = nullptr);
    ~TaskMonitorController() override;

    bool isEnabled() const { return m_enabled; }
    // Newest first; at most 128 records, at most 32 of them open.
    const QList<TrackedTask>& tasks() const { return m_tasks; }
    const TaskMonitorPreferences& preferences() const { return m_preferences; }
    const std::optional<QString>& message() const { return m_message; }
    const std::optional<QString>& storageIssue() const { return m_storageIssue; }
    bool hasUnsavedRecords() const { return m_hasUnsavedRecords; }
    // Task id to the keep-awake session it started and owns.
    const QHash<QUuid, QUuid>& awakeOwners() const { return m_awakeOwners; }
    // The tasks still tracked, whatever they last reported.
    int runningTasks() const;

    std::expected<QUuid, TaskMonitorError> startTask(const QString& title, TrackedTaskKind kind,
                                                     TrackedTask::Reporter reporter, int minutes, bool keepAwake);
    std::expected<void, TaskMonitorError> report(const QUuid& id, TrackedTaskState state, const QString& note,
                                                 TrackedTask::Reporter reporter);
    // Ends tracking by hand; the external job is never touched. Never fails: an unknown or ended task,
    // a monitor that is off or quitting is left alone.
    void stopTracking(const QUuid& id, const QString& note);
    // Starts the task's keep-awake session again until its existing deadline.
    std::expected<void, TaskMonitorError> resumeKeepAwake(const QUuid& id);
    // Follows the Task Monitor module; switching off ends every open task.
    void setEnabled(bool enabled);

    // Ends every task whose deadline has passed on the continuous clock.
    void expireOverdueTasks();
    // Saves the records (or `snapshot`) while retention is on, read back to check; true when saved or
    // nothing had to be.
    bool saveArchive(const std::optional<QList<TrackedTask>>& snapshot = std::nullopt);

    // Run after each change, as the module's run state follows it.
    std::function<void()> onStateChanged;

signals:
    void changed();

private:
    qsizetype indexOf(const QUuid& id) const;
    void scheduleExpiration();
    void endTracking(qsizetype index, const QString& note);
    void endOpenTasks(const QString& note, bool save);
    void trimRecords();
    void releaseAwake(const QUuid& id, const QString& message);
    void syncAwakeOwners();
    bool ownsLiveSession(const QUuid& session) const;
    void stateChanged();

    platform::Defaults* m_defaults = nullptr;
    QPointer<KeepAwakeController> m_awake;
    platform::ContinuousClock* m_clock = nullptr;
    bool m_schedulesTimers = true;
    bool m_enabled = false;
    QList<TrackedTask> m_tasks;
    TaskMonitorPreferences m_preferences;
    std::optional<QString> m_message;
    std::optional<QString> m_storageIssue;
    bool m_hasUnsavedRecords = false;
    QHash<QUuid, QUuid> m_awakeOwners;
    QHash<QUuid, platform::ContinuousClock::Instant> m_deadlines;
    std::unique_ptr<platform::ContinuousClock::Wakeup> m_expiration;
    QList<QMetaObject::Connection> m_awakeObservation;
    bool m_archiveUnreadable = false;
    bool m_terminating = false;
};

} // namespace talvorn
