/*
 * Ties the reports of wrapped terminal commands to tasks of the monitor, one session at a time.
 * handleReport starts, finds or ends a task for a report and returns what the inbox still has to
 * be told, while m_invocations records which run belongs to which task. Sessions are replaced in
 * stopTrackingAll alone, which setEnabled, shutDown and a change of the enabled preference go
 * through; work carrying an older session id is then ignored. Accepted folders are held twice, as
 * paths to display and as identities to check before one is shown.
 */
#include "TALVORN/automation/taskbridge/TaskCommandController.h"

#include "TALVORN/automation/taskbridge/OwnerContinuation.h"
#include "TALVORN/automation/taskbridge/TaskCommandInboxActor.h"
#include "TALVORN/automation/taskbridge/TaskCommandWorker.h"
#include "TALVORN/automation/tasks/TaskMonitorController.h"
#include "platform/defaults/Defaults.h"
#include "platform/pasteboard/Pasteboard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>

namespace talvorn {

const QString TaskCommandController::stoppedNote =
    QStringLiteral("Tracking was stopped in TALVORN. The external task was not cancelled.");
const QString TaskCommandController::preferencesUnreadable = QStringLiteral(
    "Terminal connection preferences could not be read. Review the settings before enabling the connection.");
const QString TaskCommandController::preferencesNotSaved =
    QStringLiteral("Terminal preferences could not be saved. Try again.");
const QString TaskCommandController::wrapperUnavailable = QStringLiteral(
    "The terminal wrapper is unavailable. Enable the connection or reinstall TALVORN, then try again.");
const QString TaskCommandController::prefixCopied =
    QStringLiteral("Prefix copied. Paste it before your command in its existing terminal.");
const QString TaskCommandController::prefixNotCopied =
    QStringLiteral("The prefix could not be copied. Try again.");
const QString TaskCommandController::folderGone =
    QStringLiteral("The working folder is no longer available for this task.");
const QString TaskCommandController::folderMoved = QStringLiteral(
    "The working folder is no longer at its original location. Return to your terminal to locate it.");
const QString TaskCommandController::folderShown = QStringLiteral(
    "Asked the file manager to show the working folder. The original terminal tab was not changed.");
const QString TaskCommandController::tooManyCommands = QStringLiteral(
    "There are already 32 connected commands. Turn Terminal Commands off and on to clear lost connections.");
const QString TaskCommandController::resultNotRecorded = QStringLiteral(
    "The terminal result could not be recorded. Review its exit status in the original terminal.");

namespace {

// Tells a folder from another one later put at the same path. An inode number can be reused after
// a deletion, so the birth time is compared as well where the file system has one.
struct FolderIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 birthSeconds = 0;
    qint64 birthNanoseconds = 0;
    bool directory = false;
};

// Gives nothing when statx fails, for example because the path is gone. Without followLink, a
// symbolic link yields its own identity and not its target's, so a link that has replaced a folder
// does not pass for it.
std::optional<FolderIdentity> identityOf(const QByteArray& path, bool followLink) {
    struct statx status {};
    const int flags = followLink ? 0 : AT_SYMLINK_NOFOLLOW;
    if (::statx(AT_FDCWD, path.constData(), flags, STATX_TYPE | STATX_INO | STATX_BTIME, &status) != 0)
        return std::nullopt;
    FolderIdentity identity;
    // The major number fills the upper 32 bits and the minor the lower: device 8:1 becomes
    // 0x800000001. The cast must come before the shift, as the field itself has only 32 bits.
    identity.device = (quint64(status.stx_dev_major) << 32) | status.stx_dev_minor;
    identity.inode = status.stx_ino;
    // A file system without birth times gives 0 on both reads; the inode and device still decide.
    if (status.stx_mask & STATX_BTIME) {
        identity.birthSeconds = status.stx_btime.tv_sec;
        identity.birthNanoseconds = status.stx_btime.tv_nsec;
    }
    identity.directory = S_ISDIR(status.stx_mode);
    return identity;
}

} // namespace

// Starts disconnected even when the stored preferences allow the connection, since m_enabled stays
// false until setEnabled(true).
TaskCommandController::TaskCommandController(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_defaults(dependencies.defaults)
    , m_monitor(dependencies.monitor)
    , m_clock(dependencies.clock)
    , m_wrapperPath(dependencies.wrapperPath)
    , m_revealFolder(std::move(dependencies.revealFolder))
    , m_inbox(std::make_shared<TaskCommandInboxActor>(dependencies.inboxFolder)) {
    loadPreferences();
}

TaskCommandController::~TaskCommandController() {
    // The workers go with the controller, so whatever session is open is closed here, at once: a few
    // removals, bounded by the one inbox call that may be in flight.
    if (m_worker)
        m_worker->cancel();
    // The session id is asked of the inbox because m_session is already empty after a
    // stopTrackingAll that opened no new session.
    m_inbox
        ->run([](TaskCommandInbox& inbox) {
            const std::optional<QUuid> open = inbox.session();
            inbox.close(open);
            return true;
        })
        .waitForFinished();
}

const QString& TaskCommandController::inboxFolder() const {
    return m_inbox->directory();
}

// With nothing stored the defaults apply silently. A stored value that is not bytes, is too large,
// cannot be decoded or has a version other than 1 also leaves the defaults, but sets the issue.
void TaskCommandController::loadPreferences() {
    if (!m_defaults)
        return;
    const std::optional<QVariant> stored = m_defaults->value(TaskCommandPreferences::key);
    if (!stored)
        return;
    const std::optional<QByteArray> data = m_defaults->data(TaskCommandPreferences::key);
    std::optional<TaskCommandPreferences> decoded;
    // The size is checked first, so an oversized value never reaches the parser.
    if (data && data->size() <= TaskCommandPreferences::maxStoredBytes)
        decoded = TaskCommandPreferences::fromJson(*data);
    if (!decoded || decoded->version != 1) {
        m_issue = preferencesUnreadable;
        return;
    }
    m_preferences = *decoded;
}

// The new preferences take effect only once they are stored; after a failed save the previous ones
// stay in force and only the issue changes.
void TaskCommandController::savePreferences(bool enabled, bool keepAwake, bool includesWorkingFolder) {
    TaskCommandPreferences next;
    next.enabled = enabled;
    next.keepAwake = keepAwake;
    next.includesWorkingFolder = includesWorkingFolder;
    const QByteArray bytes = next.toJson();
    // Reads the value back and compares it, so a write that reports success without keeping the
    // bytes counts as failed. Missing defaults count as failed too.
    const bool stored = m_defaults && m_defaults->setValue(TaskCommandPreferences::key, bytes).has_value() &&
                        m_defaults->data(TaskCommandPreferences::key) == bytes;
    if (!stored) {
        m_issue = preferencesNotSaved;
        publish();
        return;
    }
    // Has to be worked out before the next line overwrites the old preferences.
    const bool enabledChanged = next.enabled != m_preferences.enabled;
    m_preferences = next;
    m_issue.reset();
    // Switching folders off also forgets those already accepted, not just future ones.
    if (!includesWorkingFolder) {
        m_workingFolders.clear();
        m_acceptedFolders.clear();
    }
    // A restart hands the new worker the current folder setting, so the in-place session update
    // below is needed only when the enabled flag stays as it was. stopTrackingAll publishes by
    // itself.
    if (enabledChanged) {
        stopTrackingAll();
        return;
    }
    if (m_session) {
        const QUuid session = *m_session;
        QPointer<TaskCommandController> self(this);
        whenFinishedOnOwner(m_inbox->run([session, includesWorkingFolder](TaskCommandInbox& inbox) {
            return inbox.updateSession(session, includesWorkingFolder);
        }),
                            this, [self, session](const std::expected<void, QString>& result) {
                                // The answer arrives later, when the controller may be gone or the
                                // session replaced; an error of an old session must not appear as
                                // an issue of the new one.
                                if (!result && self && self->isSessionCurrent(session)) {
                                    self->m_issue = result.error();
                                    self->publish();
                                }
                            });
    }
    publish();
}

// For a program in /opt/app/bin the second candidate is cleaned to
// /opt/app/libexec/talvorn/talvorn-task.sh.
QString TaskCommandController::installedWrapper(const QString& programFolder) {
    const QDir folder(programFolder);
    for (const QString& candidate :
         {folder.filePath(QStringLiteral("talvorn-task.sh")),
          QDir::cleanPath(folder.filePath(QStringLiteral("../libexec/talvorn/talvorn-task.sh")))}) {
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return {};
}

QString TaskCommandController::commandPrefix(const QString& wrapperPath, TrackedTaskKind kind) {
    QString quoted = wrapperPath;
    // A single quote cannot be escaped inside single quotes, so each one closes the string, adds
    // an escaped quote and opens the string again: the path /a'b ends up as '/a'\''b'.
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    // Any kind but build is written as terminal here; copyPrefix turns other kinds away before it
    // calls this.
    return QStringLiteral("/bin/sh '") + quoted + QStringLiteral("' --kind ") +
           (kind == TrackedTaskKind::build ? QStringLiteral("build") : QStringLiteral("terminal")) +
           QStringLiteral(" -- ");
}

void TaskCommandController::copyPrefix(TrackedTaskKind kind, platform::Pasteboard& pasteboard) {
    // Looked up at each copy, because the script can disappear while the program runs.
    const bool wrapperInstalled = !m_wrapperPath.isEmpty() && QFileInfo(m_wrapperPath).isFile();
    if (!m_isReady || (kind != TrackedTaskKind::build && kind != TrackedTaskKind::terminal) ||
        !wrapperInstalled) {
        m_issue = wrapperUnavailable;
        publish();
        return;
    }
    const bool copied =
        pasteboard.write(platform::Pasteboard::plainTextItem(commandPrefix(m_wrapperPath, kind)));
    m_message = copied ? prefixCopied : prefixNotCopied;
    publish();
}

// The old worker is cancelled and the old session dropped before a new one may begin, so the two
// never count as current together.
void TaskCommandController::stopTrackingAll() {
    if (m_worker)
        m_worker->cancel();
    m_worker = nullptr;
    m_isReady = false;
    // The map is emptied before the monitor is called, so code that reacts to stopTracking finds
    // no connected commands, and the loop walks a hash that nothing else can change.
    const QHash<QUuid, QUuid> connected = std::exchange(m_invocations, {});
    m_session.reset();
    for (const QUuid& task : connected) {
        if (m_monitor)
            m_monitor->stopTracking(task, stoppedNote);
    }
    // A new session needs the monitor switched on, the user's consent and a clock. Its fresh id is
    // what makes reports and results of the previous session fail isSessionCurrent.
    if (m_enabled && m_preferences.enabled && m_clock) {
        m_session = QUuid::createUuid();
        auto* worker =
            new TaskCommandWorker(m_inbox, *m_session, m_preferences.includesWorkingFolder, this, *m_clock);
        m_worker = worker;
        worker->start();
    }
    publish();
}

void TaskCommandController::stopTrackingConnected() {
    const QHash<QUuid, QUuid> connected = std::exchange(m_invocations, {});
    for (const QUuid& task : connected) {
        if (m_monitor)
            m_monitor->stopTracking(task, stoppedNote);
    }
}

// A task that has ended but is still listed keeps its folder, whereas pruneConnections drops its
// connection. Without a monitor the list is empty and every folder goes.
void TaskCommandController::syncWorkingFolders() {
    QSet<QUuid> listed;
    if (m_monitor) {
        for (const TrackedTask& task : m_monitor->tasks())
            listed.insert(task.id);
    }
    bool changedFolders = false;
    for (auto it = m_workingFolders.begin(); it != m_workingFolders.end();) {
        if (listed.contains(it.key())) {
            ++it;
        } else {
            it = m_workingFolders.erase(it);
            changedFolders = true;
        }
    }
    // Needs no change flag of its own: both maps are filled, cleared and pruned together and so
    // hold the same tasks.
    for (auto it = m_acceptedFolders.begin(); it != m_acceptedFolders.end();)
        it = listed.contains(it.key()) ? std::next(it) : m_acceptedFolders.erase(it);
    if (changedFolders)
        publish();
}

void TaskCommandController::revealWorkingFolder(const QUuid& task) {
    const auto found = m_acceptedFolders.constFind(task);
    if (found == m_acceptedFolders.constEnd()) {
        m_message = folderGone;
        publish();
        return;
    }
    const WorkingFolder& folder = *found;
    // The stored path was fully resolved at capture, so links are not followed now. If the folder
    // was moved and a link left in its place, the link's identity differs and folderMoved is
    // reported.
    const auto now = identityOf(QFile::encodeName(folder.path), false);
    if (!now || now->device != folder.device || now->inode != folder.inode ||
        now->birthSeconds != folder.birthSeconds || now->birthNanoseconds != folder.birthNanoseconds ||
        now->directory != folder.directory) {
        m_message = folderMoved;
        publish();
        return;
    }
    if (m_revealFolder)
        m_revealFolder(folder.path);
    m_message = folderShown;
    publish();
}

void TaskCommandController::setEnabled(bool enabled) {
    // A repeated value must not get further, as stopTrackingAll would end tracking of the
    // connected commands and replace the session.
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    stopTrackingAll();
    if (!enabled)
        syncWorkingFolders();
}

void TaskCommandController::setPausedForTermination(bool paused) {
    m_pausedForTermination = paused;
}

void TaskCommandController::shutDown(std::function<void()> done) {
    // Taken before stopTrackingAll, which clears m_worker; m_enabled is likewise set to false
    // first, so that call cannot open another session.
    QPointer<TaskCommandWorker> running = m_worker;
    m_enabled = false;
    stopTrackingAll();
    if (!running) {
        done();
        return;
    }
    // Single-shot, so `done` runs at most once; with the controller as context, it does not run if
    // the controller is destroyed first.
    connect(
        running, &TaskCommandWorker::finished, this, [done = std::move(done)] { done(); },
        Qt::SingleShotConnection);
}

// A cancelled worker can end after its successor was installed, so the pointer is cleared only if
// it still names the worker that ended.
void TaskCommandController::workerEnded(TaskCommandWorker* worker) {
    if (m_worker == worker)
        m_worker = nullptr;
}

// A report of another session, or one that comes while the monitor is off, changes nothing and
// gets kind none. Otherwise an abandoned run stops tracking, a report without an exit code is a
// start, and one with an exit code is the end.
TaskCommandController::InboxAnswer TaskCommandController::handleReport(const TaskCommandReport& report,
                                                                       const QUuid& session) {
    InboxAnswer answer;
    answer.invocation = report.invocation;
    if (!isSessionCurrent(session) || !m_monitor || !m_monitor->isEnabled())
        return answer;
    if (report.abandoned) {
        // take() gives a null id for a run that is not connected; the report is then discarded
        // without touching the monitor.
        if (auto task = m_invocations.take(report.invocation); !task.isNull())
            m_monitor->stopTracking(task, stoppedNote);
        answer.kind = InboxAnswer::Kind::discard;
        publish();
        return answer;
    }
    if (!report.exitCode) {
        answer.kind = InboxAnswer::Kind::acknowledge;
        // A start reported twice gets the task it already has instead of a second one. This comes
        // before the limit check, so a repeated start is still answered with its task when 32
        // commands are connected.
        if (const auto connected = m_invocations.constFind(report.invocation);
            connected != m_invocations.constEnd()) {
            answer.task = *connected;
            return answer;
        }
        // With 32 connected, the next new run is still acknowledged, but with this message and no
        // task; a start the monitor refuses is answered the same way with the error's text.
        if (m_invocations.size() >= maxConnectedCommands) {
            answer.message = tooManyCommands;
            return answer;
        }
        auto started = m_monitor->startTask(report.title, report.kind, TrackedTask::Reporter::terminalCommand,
                                            m_monitor->preferences().maximumMinutes, m_preferences.keepAwake);
        if (!started) {
            answer.message = errorDescription(started.error());
            return answer;
        }
        m_invocations.insert(report.invocation, *started);
        if (m_preferences.includesWorkingFolder && report.workingFolder)
            captureWorkingFolder(*started, *report.workingFolder);
        answer.task = *started;
        publish();
        return answer;
    }
    answer.kind = InboxAnswer::Kind::discard;
    // The connection is removed before the result is reported, so a second end report for the run
    // finds no task and is merely discarded.
    const QUuid task = m_invocations.take(report.invocation);
    const std::optional<TrackedTaskState> outcome = report.outcome();
    if (task.isNull() || !outcome)
        return answer;
    const QString note = QStringLiteral("The terminal command returned exit code %1.").arg(*report.exitCode);
    auto reported = m_monitor->report(task, *outcome, note, TrackedTask::Reporter::terminalCommand);
    if (!reported) {
        // These four errors raise no issue; any other one tells the user to check the exit status
        // in the terminal. The report is discarded in both cases.
        const TaskMonitorError error = reported.error();
        if (error != TaskMonitorError::disabled && error != TaskMonitorError::missing &&
            error != TaskMonitorError::ended && error != TaskMonitorError::quitting)
            m_issue = resultNotRecorded;
    }
    publish();
    return answer;
}

// Only the connections change here; the monitor is read and not told anything. A run goes when its
// task is unlisted or its tracking has ended, and a call for an old session returns an empty list
// and removes nothing.
QList<QUuid> TaskCommandController::pruneConnections(const QUuid& session) {
    QList<QUuid> gone;
    if (!isSessionCurrent(session))
        return gone;
    QSet<QUuid> live;
    if (m_monitor) {
        for (const TrackedTask& task : m_monitor->tasks()) {
            if (!task.trackingEnded)
                live.insert(task.id);
        }
    }
    for (auto it = m_invocations.begin(); it != m_invocations.end();) {
        if (live.contains(it.value())) {
            ++it;
        } else {
            // The key has to be saved before erase() invalidates the iterator.
            gone.push_back(it.key());
            it = m_invocations.erase(it);
        }
    }
    if (!gone.isEmpty())
        publish();
    return gone;
}

// Every failure here simply leaves the task without a folder; the task itself has already started
// and goes on.
void TaskCommandController::captureWorkingFolder(const QUuid& task, const QString& path) {
    // realpath writes into a caller's buffer without being told its size, so the buffer must hold
    // PATH_MAX bytes.
    char resolved[PATH_MAX];
    if (!::realpath(QFile::encodeName(path).constData(), resolved))
        return;
    const QByteArray native(resolved);
    const auto identity = identityOf(native, true);
    if (!identity || !identity->directory)
        return;
    WorkingFolder folder;
    // The resolved path is stored, not the reported one, so that revealWorkingFolder can check it
    // later without following links and still meet the same directory.
    folder.path = QFile::decodeName(native);
    folder.device = identity->device;
    folder.inode = identity->inode;
    folder.birthSeconds = identity->birthSeconds;
    folder.birthNanoseconds = identity->birthNanoseconds;
    folder.directory = true;
    m_acceptedFolders.insert(task, folder);
    m_workingFolders.insert(task, folder.path);
}

} // namespace talvorn
