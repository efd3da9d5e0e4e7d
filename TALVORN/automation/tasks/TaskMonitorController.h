#pragma once

#include "TALVORN/automation/tasks/TrackedTask.h"
#include "TALVORN/vocabulary/ModuleEnums.h"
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
class Pasteboard;
} // namespace talvorn::platform

namespace talvorn {

class KeepAwakeSessions;
class TaskCodexOpening;
class TaskMonitorController;
class TaskNavigationController;
class TaskNotificationController;
class TaskNotificationDelivering;

// One tracked export of the image or PDF tools, from its start to its outcome; it never keeps the
// monitor alive, and one whose monitor is gone reports nothing.
class TaskExportReport final {
public:
    enum class End { finished, cancelled, failed };

    TaskExportReport(TaskMonitorController* monitor, QUuid id, TaskExportSource source);
    const QUuid& id() const { return m_id; }
    // Reports the export's end; a sentence for the tool to show when the report was refused for any
    // reason but the monitor being off, the task gone or ended, or the application quitting.
    std::optional<QString> finish(End end);

private:
    QPointer<TaskMonitorController> m_monitor;
    QUuid m_id;
    TaskExportSource m_source;
};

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
    static const QString restartedNote;
    static const QString quitNote;
    static const QString preferencesUnreadable;
    static const QString archiveUnreadable;
    static constexpr qsizetype maxPreferenceBytes = 4096;

    struct Dependencies {
        platform::Defaults* defaults = nullptr;
        // Null: no task may keep the computer awake.
        QPointer<KeepAwakeSessions> awake;
        platform::ContinuousClock* clock = nullptr;
        // False: no deadline wakes the monitor (tests drive expiry themselves).
        bool schedulesTimers = true;
        // Where task notifications go; null: none are posted.
        std::shared_ptr<TaskNotificationDelivering> notificationService = {};
        // Makes what delivers Codex links, on the first use of the links; null: Codex is never found.
        std::function<std::unique_ptr<TaskCodexOpening>()> makeCodexOpener = {};
    };

    // Reads the saved preferences, export settings and (with retention) records; a record still open
    // when the last run ended is read as ended. Starts switched off.
    explicit TaskMonitorController(Dependencies dependencies, QObject* parent = nullptr);
    ~TaskMonitorController() override;

    bool isEnabled() const { return m_enabled; }
    // The task notifications, made with the monitor and switched with it.
    TaskNotificationController* notifications() const { return m_notifications.get(); }
    // The Codex thread links, made on first use.
    TaskNavigationController* navigation();
    // Whether a task notification in `state` may be shown: the monitor on and not quitting, task
    // notifications on for that state, and the task still tracked in exactly that state.
    bool shouldPresentNotification(const QUuid& id, TrackedTaskState state) const;
    // Newest first; at most 128 records, at most 32 of them open.
    const QList<TrackedTask>& tasks() const { return m_tasks; }
    const TaskMonitorPreferences& preferences() const { return m_preferences; }
    const TaskExportPreferences& exportPreferences() const { return m_exportPreferences; }
    const std::optional<QString>& message() const { return m_message; }
    const std::optional<QString>& storageIssue() const { return m_storageIssue; }
    bool hasUnsavedRecords() const { return m_hasUnsavedRecords; }
    // Keep Awake's sessions, which tasks ask for theirs from; null when there are none.
    KeepAwakeSessions* awake() const;
    // Task id to the keep-awake session it started and owns.
    const QHash<QUuid, QUuid>& awakeOwners() const { return m_awakeOwners; }
    // The tasks still tracked, whatever they last reported.
    int runningTasks() const;
    // The module's run state: off, idle without open tasks, active with them.
    ModuleRuntimeState runtimeState() const {
        return !m_enabled ? ModuleRuntimeState::disabled
               : runningTasks() > 0 ? ModuleRuntimeState::active
                                    : ModuleRuntimeState::ready;
    }

    std::expected<QUuid, TaskMonitorError> startTask(const QString& title, TrackedTaskKind kind,
                                                     TrackedTask::Reporter reporter, int minutes, bool keepAwake);
    // The same with a Codex thread link, empty for none: a link is taken only for a Codex task reported
    // by hand and is parsed before anything starts; the task holds it once it is in the list. The
    // failure is the sentence of the monitor's or the link's error.
    std::expected<QUuid, QString> startTask(const QString& title, TrackedTaskKind kind, TrackedTask::Reporter reporter,
                                            int minutes, bool keepAwake, const QString& codexLink);
    std::expected<void, TaskMonitorError> report(const QUuid& id, TrackedTaskState state, const QString& note,
                                                 TrackedTask::Reporter reporter);
    // An export tracked as a task, started at once with the monitor's maximum minutes and the exports'
    // keep-awake wish; none while the monitor is off or exports are not tracked.
    std::expected<std::shared_ptr<TaskExportReport>, TaskMonitorError> makeExportReport(TaskExportSource source);
    // Ends tracking by hand; the external job is never touched. Never fails: an unknown or ended task,
    // a monitor that is off or quitting is left alone.
    void stopTracking(const QUuid& id, const QString& note);
    // Starts the task's keep-awake session again until its existing deadline.
    std::expected<void, TaskMonitorError> resumeKeepAwake(const QUuid& id);
    // Follows the Task Monitor module; switching off ends every open task.
    void setEnabled(bool enabled);

    // The options: each write is read back before it counts. No policy keeps the current one;
    // retention off deletes the saved records (also unreadable ones).
    void setPreferences(int maximumMinutes, bool retainsTasks, std::optional<TaskWaitingAwakePolicy> policy = {});
    void setExportPreferences(bool enabled, bool keepAwake);
    // Removes the ended records; the open ones stay in order.
    void clearEndedTasks();
    // Every record as the archive's JSON, or one task's ID or its five-line details, as plain text.
    void copyAllAsJSON(platform::Pasteboard& pasteboard);
    void copyTask(const QUuid& id, bool idOnly, platform::Pasteboard& pasteboard);
    static QString taskDetails(const TrackedTask& task);

    // The coordinated quit: whether saved records would miss something, the snapshot in which open
    // tasks have ended (the list itself stays), the quit cancelled, and the end.
    bool needsQuitReview() const;
    bool endTasksForQuit();
    void prepareForQuit();
    void finishTermination();
    bool isTerminating() const { return m_terminating; }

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
    void load();
    void readStoredArchive();
    void withdrawNotification(const QUuid& id);
    void recordsRemoved();

    platform::Defaults* m_defaults = nullptr;
    QPointer<KeepAwakeSessions> m_awake;
    platform::ContinuousClock* m_clock = nullptr;
    bool m_schedulesTimers = true;
    bool m_enabled = false;
    QList<TrackedTask> m_tasks;
    TaskMonitorPreferences m_preferences;
    TaskExportPreferences m_exportPreferences;
    std::optional<QString> m_message;
    std::optional<QString> m_storageIssue;
    bool m_hasUnsavedRecords = false;
    QHash<QUuid, QUuid> m_awakeOwners;
    QHash<QUuid, platform::ContinuousClock::Instant> m_deadlines;
    std::unique_ptr<platform::ContinuousClock::Wakeup> m_expiration;
    QList<QMetaObject::Connection> m_awakeObservation;
    bool m_archiveUnreadable = false;
    bool m_terminating = false;
    bool m_terminationSnapshotSaved = false;
    std::function<std::unique_ptr<TaskCodexOpening>()> m_makeCodexOpener;
    std::unique_ptr<TaskNotificationController> m_notifications;
    std::unique_ptr<TaskNavigationController> m_navigation;
};

} // namespace talvorn
