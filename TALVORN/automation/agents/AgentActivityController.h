#pragma once

#include "TALVORN/automation/agents/AgentLogReader.h"
#include "TALVORN/automation/agents/AgentLogWatcher.h"
#include "TALVORN/automation/agents/AgentSessionLocator.h"
#include "TALVORN/automation/agents/ClaudeHookBridge.h"
#include "TALVORN/automation/tasks/TrackedTask.h"
#include "platform/power/ContinuousClock.h"

#include <QFileSystemWatcher>
#include <QFutureWatcher>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn::platform {
class Defaults;
}

namespace talvorn {

class TaskMonitorController;

// Follows Claude Code and Codex while they run, through their session logs and Claude Code's
// notification hook, and turns every turn of agent work into a task of the task monitor. Lives on the
// main thread; the logs are read off it, and work of an earlier follow period is recognised by its
// generation and dropped. Only the preferences are saved.
class AgentActivityController final : public QObject {
    Q_OBJECT
public:
    struct Preferences {
        static const QString key;
        static constexpr qsizetype maxStoredBytes = 1024;
        int version = 1;
        bool follows = false;
        bool keepsAwake = false;
        friend bool operator==(const Preferences&, const Preferences&) = default;
        QJsonObject toJson() const;
        // Every key required, version 1 only.
        static std::optional<Preferences> fromJson(const QByteArray& data);
    };

    struct Dependencies {
        TaskMonitorController* monitor = nullptr;
        platform::Defaults* defaults = nullptr;
        QString home;
        // Wall time for the reader's start and the hook's signals, continuous time for session timing
        // and the quiet check.
        platform::ContinuousClock* clock = nullptr;
        std::function<std::unique_ptr<AgentLogWatching>()> makeWatcher;
        // Finds a session's terminal; null: no session is ever found.
        std::shared_ptr<AgentSessionLocating> locator;
    };

    static const QString savingFailed;
    static const QString noLogsFound;
    static const QString cannotWatch;
    static const QString awakeUnavailable;
    static const QString followingOffNote;
    static constexpr std::chrono::seconds quietAfter{600};
    static constexpr std::chrono::seconds quietCheckPeriod{60};

    explicit AgentActivityController(Dependencies dependencies, QObject* parent = nullptr);
    ~AgentActivityController() override;

    const Preferences& preferences() const { return m_preferences; }
    bool isFollowing() const { return m_following; }
    const QStringList& watchedFolders() const { return m_watchedFolders; }
    int workingSessions() const { return m_workingSessions; }
    const std::optional<QString>& issue() const { return m_issue; }
    claudehook::Status claudeHook() const { return m_claudeHook; }
    const std::optional<QString>& claudeHookNote() const { return m_claudeHookNote; }
    QString signalFolder() const;

    bool savePreferences(const Preferences& preferences);
    // Follows exactly while the switch is on and the task monitor is on.
    void updateFollowing();
    void stopFollowing(bool endTasks);
    void connectClaudeHook();
    void disconnectClaudeHook();

    // Session tracking, on the main thread.
    void applyBatches(const QList<AgentLogReader::Batch>& batches);
    void applyHookSignals(const QList<claudehook::Signal>& hookSignals);
    // Changed paths as the watcher reports them; a call of another follow period is ignored.
    void handleChanges(const QStringList& paths, const QUuid& generation);
    // Reports running tasks silent for ten minutes as of unknown state.
    void checkQuietSessions();
    bool hasSession(const QUuid& taskID) const;
    std::optional<QUuid> waitingTaskID() const;
    // Brings the terminal of the task's session forward; `done` gets the outcome once, on the main
    // thread, possibly before this returns.
    void focusSession(const QUuid& taskID, std::function<void(AgentFocusOutcome)> done);
    int sessionCount() const { return int(m_sessions.size()); }
    const QUuid& generation() const { return m_generation; }
    bool isReading() const { return m_readWatcher != nullptr; }

signals:
    void changed();

private:
    struct Session {
        std::optional<QUuid> taskID;
        TrackedTaskState state = TrackedTaskState::running;
        platform::ContinuousClock::Instant lastActivity{};
        bool hadTurn = false;
        std::optional<AgentSource> source;
        std::optional<QString> folder;
        std::optional<qint32> processID;
        // When the held process started: a pid that runs another process since is not the agent's.
        std::optional<quint64> processStart;
    };

    Session newSession() const;
    void apply(Session& session, const AgentSignal& signal, const AgentLogReader::Batch& batch);
    void startTask(Session& session, const AgentLogReader::Batch& batch, const QString& note);
    void reportState(Session& session, TrackedTaskState state, const QString& note);
    bool monitorHoldsOpen(const QUuid& id) const;
    bool startWatching();
    void readPending();
    void watchRead(QFuture<QList<AgentLogReader::Batch>> reading);
    void recount();
    void scheduleQuietCheck();
    void forgetStaleSessions();
    QString tildePath(const QString& path) const;
    void setIssue(const std::optional<QString>& issue);
    void watchSettingsFile();
    void rereadHookStatus();

    QPointer<TaskMonitorController> m_monitor;
    platform::Defaults* m_defaults = nullptr;
    QString m_home;
    platform::ContinuousClock* m_clock = nullptr;
    std::function<std::unique_ptr<AgentLogWatching>()> m_makeWatcher;
    std::shared_ptr<AgentSessionLocating> m_locator;

    Preferences m_preferences;
    bool m_following = false;
    QStringList m_watchedFolders;
    int m_workingSessions = 0;
    std::optional<QString> m_issue;
    claudehook::Status m_claudeHook = claudehook::Status::notConnected;
    std::optional<QString> m_claudeHookNote;
    // Claude Code's settings file and its folder (an editor may save by replacing the file), or the
    // home folder until that folder exists: the hook status follows the file, not only Follow.
    QFileSystemWatcher m_settingsWatch;

    std::unique_ptr<AgentLogWatching> m_watcher;
    std::shared_ptr<AgentLogReader> m_reader;
    QList<std::pair<QString, AgentSource>> m_folders;
    QHash<QString, Session> m_sessions;
    QStringList m_pendingPaths;
    QFutureWatcher<QList<AgentLogReader::Batch>>* m_readWatcher = nullptr;
    std::unique_ptr<platform::ContinuousClock::Wakeup> m_quietCheck;
    QUuid m_generation = QUuid::createUuid();
};

} // namespace talvorn
