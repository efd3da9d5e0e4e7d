#pragma once

#include "TALVORN/automation/taskbridge/TaskCommandPreferences.h"
#include "TALVORN/automation/taskbridge/TaskCommandReport.h"
#include "TALVORN/automation/taskbridge/TaskCommandWorker.h"
#include "TALVORN/automation/tasks/TrackedTask.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn::platform {
class ContinuousClock;
class Defaults;
class Pasteboard;
} // namespace talvorn::platform

namespace talvorn {

class TaskCommandInboxActor;
class TaskMonitorController;

// Connects commands run in an ordinary terminal behind the copied prefix to the task monitor. The
// connection runs while the task monitor is on and the user accepts reports: then one report worker
// holds an inbox session, turns the wrapper's reports into tasks of the monitor (reporter
// `terminalCommand`) and answers each start. Main thread; the folder work runs on the inbox's own
// executor.
class TaskCommandController final : public QObject {
    Q_OBJECT
public:
    static constexpr int maxConnectedCommands = 32;
    static const QString stoppedNote;
    static const QString preferencesUnreadable;
    static const QString preferencesNotSaved;
    static const QString wrapperUnavailable;
    static const QString prefixCopied;
    static const QString prefixNotCopied;
    static const QString folderGone;
    static const QString folderMoved;
    static const QString folderShown;
    static const QString tooManyCommands;
    static const QString resultNotRecorded;

    struct Dependencies {
        platform::Defaults* defaults = nullptr;
        QPointer<TaskMonitorController> monitor;
        // The worker's polls and pauses wait on it, so tests move time themselves.
        platform::ContinuousClock* clock = nullptr;
        // The private report folder the wrapper finds by the same rule.
        QString inboxFolder;
        // The installed wrapper script; empty when none is installed, and no prefix is offered.
        QString wrapperPath;
        // Shows one folder in the file manager; null: folders are never shown.
        std::function<void(const QString& folder)> revealFolder;
    };

    explicit TaskCommandController(Dependencies dependencies, QObject* parent = nullptr);
    ~TaskCommandController() override;

    const TaskCommandPreferences& preferences() const { return m_preferences; }
    // A worker holds an open inbox session for the current session.
    bool isReady() const { return m_isReady; }
    const std::optional<QString>& issue() const { return m_issue; }
    const std::optional<QString>& message() const { return m_message; }
    // Task id to the accepted working folder's path.
    const QHash<QUuid, QString>& workingFolders() const { return m_workingFolders; }
    int connectedCommands() const { return int(m_invocations.size()); }
    const std::optional<QUuid>& session() const { return m_session; }
    const QString& inboxFolder() const;
    const QString& wrapperPath() const { return m_wrapperPath; }

    void savePreferences(bool enabled, bool keepAwake, bool includesWorkingFolder);
    // Build and terminal only, and only while ready with a wrapper installed.
    void copyPrefix(TrackedTaskKind kind, platform::Pasteboard& pasteboard);
    // Stops tracking every connected command (the commands go on running), ends the session and, when
    // the connection may run, opens a new one with a new worker.
    void stopTrackingAll();
    // Stops tracking every connected command and forgets it; the session and worker stay.
    void stopTrackingConnected();
    // Drops the working folders of tasks the monitor no longer lists.
    void syncWorkingFolders();
    // Shows the folder only while the path still names the same folder it named when the command started.
    void revealWorkingFolder(const QUuid& task);

    // The task monitor's state; a change restarts the connection, and turning off forgets folders of
    // tasks no longer listed.
    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    // While set, the worker idles without collecting or answering.
    void setPausedForTermination(bool paused);
    bool isPausedForTermination() const { return m_pausedForTermination; }
    // For quit: switches off and calls `done` once the worker that was running has closed its session
    // (at once when none was).
    void shutDown(std::function<void()> done);
    bool hasWorker() const { return m_worker != nullptr; }

    // The wrapper beside the program (the build tree), else in ../libexec/talvorn from its folder (the
    // installed tree); empty when neither holds it.
    static QString installedWrapper(const QString& programFolder);
    // "/bin/sh '<path>' --kind <kind> -- ", the path single-quoted for any POSIX shell.
    static QString commandPrefix(const QString& wrapperPath, TrackedTaskKind kind);

signals:
    void changed();

private:
    friend class TaskCommandWorker;

    struct WorkingFolder {
        QString path;
        quint64 device = 0;
        quint64 inode = 0;
        qint64 birthSeconds = 0;
        qint64 birthNanoseconds = 0;
        bool directory = false;
    };
    // What a report still needs from the inbox once the monitor has been told.
    struct InboxAnswer {
        enum class Kind { none, acknowledge, discard } kind = Kind::none;
        QUuid invocation;
        std::optional<QUuid> task;
        QString message;
    };

    bool isSessionCurrent(const QUuid& session) const { return m_session && *m_session == session; }
    InboxAnswer handleReport(const TaskCommandReport& report, const QUuid& session);
    // The runs whose tasks are no longer tracked, removed from the connections.
    QList<QUuid> pruneConnections(const QUuid& session);
    void captureWorkingFolder(const QUuid& task, const QString& path);
    void workerEnded(TaskCommandWorker* worker);
    void loadPreferences();
    void publish() { emit changed(); }

    platform::Defaults* m_defaults = nullptr;
    QPointer<TaskMonitorController> m_monitor;
    platform::ContinuousClock* m_clock = nullptr;
    QString m_wrapperPath;
    std::function<void(const QString&)> m_revealFolder;
    std::shared_ptr<TaskCommandInboxActor> m_inbox;

    TaskCommandPreferences m_preferences;
    bool m_isReady = false;
    std::optional<QString> m_issue;
    std::optional<QString> m_message;
    QHash<QUuid, QString> m_workingFolders;
    bool m_enabled = false;
    bool m_pausedForTermination = false;
    std::optional<QUuid> m_session;
    QPointer<TaskCommandWorker> m_worker;
    QHash<QUuid, QUuid> m_invocations;
    QHash<QUuid, WorkingFolder> m_acceptedFolders;
};

} // namespace talvorn
