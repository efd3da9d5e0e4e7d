/*
 * Follows the session logs of Claude Code and Codex in the home folder and turns their turns into
 * tasks of the monitor. A watcher reports changed files from its own thread; handleChanges queues
 * log paths, one background read at a time turns them into batches, and apply moves each session
 * through its states. Signals from the Claude hook join the same sessions without a background
 * read. updateFollowing starts and stops all this, and m_generation marks one such run, so results
 * that arrive from an earlier run are dropped. A repeating check marks sessions that have gone
 * quiet.
 */
#include "TALVORN/automation/agents/AgentActivityController.h"

#include "TALVORN/automation/taskbridge/TaskCodexDestination.h"
#include "TALVORN/automation/taskbridge/TaskNavigationController.h"
#include "TALVORN/automation/tasks/TaskMonitorController.h"
#include "TALVORN/vocabulary/KeepAwakeSessions.h"
#include "platform/defaults/Defaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonValue>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

namespace talvorn {

using Kind = AgentSignal::Kind;

// Stored preferences are looked up by this exact text, and the recovery copy's key is built from
// it. After a change, what was saved before would no longer be found.
const QString AgentActivityController::Preferences::key = QStringLiteral("talvorn.tasks.agents.v1");
const QString AgentActivityController::savingFailed =
    QStringLiteral("Claude Code and Codex preferences could not be saved. Try again.");
const QString AgentActivityController::noLogsFound =
    QStringLiteral("No Claude Code or Codex session logs were found in your home folder. Turn this on again after you "
                   "have used one of them.");
const QString AgentActivityController::cannotWatch =
    QStringLiteral("TALVORN couldn't watch the agents' log folders. Check that your home folder is available, then "
                   "turn this on again.");
const QString AgentActivityController::awakeUnavailable =
    QStringLiteral("Keep Awake is off or unavailable, so agent turns are tracked without keeping the computer awake.");
const QString AgentActivityController::followingOffNote =
    QStringLiteral("Following Claude Code and Codex was turned off. The agent's work was not interrupted.");

namespace {

const QString quietNote =
    QStringLiteral("No new activity for 10 minutes. It may be waiting for you or running a long step.");
const QString waitingNote = QStringLiteral("Waiting for your approval or answer.");

// Puts the agent in front of the id, so equal ids from the two agents stay separate sessions. Log
// batches and hook signals must build their keys here to meet in the same entry.
QString sessionKey(AgentSource source, const QString& id) {
    return agentsource::rawValue(source) + QLatin1Char(':') + id;
}

// The names the agents' processes go by.
QStringList processNames(AgentSource source) {
    return {source == AgentSource::codex ? QStringLiteral("codex") : QStringLiteral("claude")};
}

} // namespace

QJsonObject AgentActivityController::Preferences::toJson() const {
    return {{QStringLiteral("version"), version},
            {QStringLiteral("follows"), follows},
            {QStringLiteral("keepsAwake"), keepsAwake}};
}

// Accepts only what toJson could have written, apart from extra keys, which are ignored.
// {"version":1,"follows":true,"keepsAwake":false} is read; "version":"1", a version of 2, a
// missing key or "follows":1 gives nothing. The size is tested first, so an oversized value is not
// even parsed.
std::optional<AgentActivityController::Preferences> AgentActivityController::Preferences::fromJson(const QByteArray& data) {
    if (data.size() > maxStoredBytes)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue version = object.value(QLatin1String("version"));
    const QJsonValue follows = object.value(QLatin1String("follows"));
    const QJsonValue keepsAwake = object.value(QLatin1String("keepsAwake"));
    if (!version.isDouble() || version.toDouble() != 1 || !follows.isBool() || !keepsAwake.isBool())
        return std::nullopt;
    return Preferences{1, follows.toBool(), keepsAwake.toBool()};
}

// Reads the stored preferences and the state of the hook but does not begin to follow, even when
// the stored preference says so: that takes a call to updateFollowing. Without usable stored data
// the default preferences stand.
AgentActivityController::AgentActivityController(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_monitor(dependencies.monitor), m_defaults(dependencies.defaults),
      m_home(std::move(dependencies.home)), m_clock(dependencies.clock), m_makeWatcher(std::move(dependencies.makeWatcher)),
      m_locator(std::move(dependencies.locator)) {
    if (!m_makeWatcher)
        m_makeWatcher = [] { return std::make_unique<AgentLogWatcher>(); };
    // Unreadable stored data stays as it is until the next accepted save overwrites it.
    if (m_defaults)
        if (const auto data = m_defaults->data(Preferences::key))
            if (const auto stored = Preferences::fromJson(*data))
                m_preferences = *stored;
    m_claudeHook = claudehook::hookStatus(m_home);
    QObject::connect(&m_settingsWatch, &QFileSystemWatcher::fileChanged, this, &AgentActivityController::rereadHookStatus);
    QObject::connect(&m_settingsWatch, &QFileSystemWatcher::directoryChanged, this,
                     &AgentActivityController::rereadHookStatus);
    watchSettingsFile();
}

// Chooses what to watch so that a change to the hook's settings is noticed whether or not the file
// exists. With its folder present, folder and file are watched; without it, the home folder is,
// until the folder appears. Home is then dropped and the folder added. Without a home path nothing
// is watched.
void AgentActivityController::watchSettingsFile() {
    if (m_home.isEmpty())
        return;
    const QString file = claudehook::settingsPath(m_home);
    const QString folder = QFileInfo(file).absolutePath();
    const QStringList wanted = QFileInfo(folder).isDir() ? QStringList{folder, file} : QStringList{m_home};
    const QStringList watched = m_settingsWatch.files() + m_settingsWatch.directories();
    for (const QString& path : watched)
        if (!wanted.contains(path))
            m_settingsWatch.removePath(path);
    // A file that is deleted or replaced by renaming drops out of QFileSystemWatcher, so it is
    // added again here once it exists. A missing path cannot be added, which is why the folder is
    // watched as well.
    for (const QString& path : wanted)
        if (!watched.contains(path) && QFileInfo::exists(path))
            m_settingsWatch.addPath(path);
}

// The watches are renewed before the status is compared, because a replaced file has lost its
// watch even if its content means the same. With an equal status the method ends without a signal.
void AgentActivityController::rereadHookStatus() {
    watchSettingsFile();
    const claudehook::Status status = claudehook::hookStatus(m_home);
    if (status == m_claudeHook)
        return;
    m_claudeHook = status;
    // What the last connect or disconnect said is about a file that has changed since.
    m_claudeHookNote.reset();
    emit changed();
}

// The watcher stops first, so it reports no further changes, and then a read under way is waited
// for. A read that stopFollowing let go is not waited for; it holds its own share of the reader.
AgentActivityController::~AgentActivityController() {
    if (m_watcher)
        m_watcher->stop();
    if (m_readWatcher)
        m_readWatcher->waitForFinished();
}

QString AgentActivityController::signalFolder() const { return claudehook::signalFolder(m_home); }

void AgentActivityController::setIssue(const std::optional<QString>& issue) { m_issue = issue; }

// Saves in three steps: set aside an unreadable old value, write the new one, read it back and
// compare. m_preferences changes only if the bytes match, so memory does not run ahead of the
// store. Without a store the save fails. Following is not touched; updateFollowing has to be
// called for that.
bool AgentActivityController::savePreferences(const Preferences& preferences) {
    const QByteArray encoded = QJsonDocument(preferences.toJson()).toJson(QJsonDocument::Compact);
    // What could not be read is set aside before it is overwritten, so nothing the user had is lost.
    if (m_defaults)
        if (const auto stored = m_defaults->value(Preferences::key);
            stored && !(stored->typeId() == QMetaType::QByteArray && Preferences::fromJson(stored->toByteArray())))
            if (!m_defaults->setValue(Preferences::key + QStringLiteral(".recovery"), *stored)) {
                // Ends before the write: if the old value cannot be set aside, it must stay where
                // it is.
                m_issue = savingFailed;
                emit changed();
                return false;
            }
    const bool stored = m_defaults && m_defaults->setValue(Preferences::key, encoded).has_value() &&
                        m_defaults->data(Preferences::key) == encoded;
    if (stored)
        m_preferences = preferences;
    else
        m_issue = savingFailed;
    emit changed();
    return stored;
}

// Brings following in line with the preference and the monitor. It can be called repeatedly: when
// already following it returns without a signal, so sessions and their tasks go on undisturbed. A
// start that fails leaves m_following false, so a later call tries again from the beginning.
void AgentActivityController::updateFollowing() {
    const bool allowed = m_preferences.follows && m_monitor && m_monitor->isEnabled();
    if (allowed) {
        if (m_following)
            return;
        const struct {
            const char* path;
            AgentSource source;
        } candidates[] = {{".claude/projects", AgentSource::claudeCode},
                          {".config/claude/projects", AgentSource::claudeCode},
                          {".codex/sessions", AgentSource::codex}};
        m_folders.clear();
        // Claude Code has two possible places and Codex one. Those that exist are kept with their
        // agent, which is how readPending later knows whose log a path is. Folders that appear
        // after this point are not picked up until following starts anew.
        for (const auto& candidate : candidates) {
            const QString path = QDir(m_home).filePath(QString::fromLatin1(candidate.path));
            if (QFileInfo(path).isDir())
                m_folders.append({QDir::cleanPath(path), candidate.source});
        }
        if (m_folders.isEmpty()) {
            m_issue = noLogsFound;
            emit changed();
            return;
        }
        // The new generation must be set before startWatching, which copies it into the watcher's
        // callback. Set later, the callback would carry the old value and handleChanges would drop
        // its changes.
        m_generation = QUuid::createUuid();
        m_reader = std::make_shared<AgentLogReader>(m_clock->wallNow());
        m_claudeHook = claudehook::hookStatus(m_home);
        // Signals left from before following started are consumed, never applied.
        (void)claudehook::readSignals(m_home, m_clock->wallNow());
        if (!startWatching()) {
            m_issue = cannotWatch;
            m_reader.reset();
            m_folders.clear();
            emit changed();
            return;
        }
        // Changes from the watcher are queued to the event loop, so none is handled between the
        // start of the watch and this flag.
        m_following = true;
        // The first job of the reader: changes that arrive meanwhile wait behind it.
        QStringList folders;
        for (const auto& folder : std::as_const(m_folders))
            folders.append(folder.first);
        // Returns an empty list just to fit watchRead. While this job runs, m_readWatcher is set,
        // so handleChanges collects paths without reading them; when it finishes, readPending
        // takes them up. Reading earlier could come before the sizes are remembered.
        watchRead(QtConcurrent::run([reader = m_reader, folders] {
            reader->rememberSizes(folders);
            return QList<AgentLogReader::Batch>{};
        }));
        m_issue.reset();
        m_watchedFolders.clear();
        for (const auto& folder : std::as_const(m_folders))
            m_watchedFolders.append(tildePath(folder.first));
        emit changed();
        return;
    }
    if (m_following)
        stopFollowing(true);
    else
        m_issue.reset();
    emit changed();
}

// Shortens paths under the home folder for display. With the home /home/me,
// /home/me/.codex/sessions becomes ~/.codex/sessions, while /home/me2/logs stays whole, because
// the prefix ends in a slash.
QString AgentActivityController::tildePath(const QString& path) const {
    const QString prefix = QDir::cleanPath(m_home) + QLatin1Char('/');
    return path.startsWith(prefix) ? QStringLiteral("~/") + path.mid(prefix.size()) : path;
}

// Starts a new watcher on the log folders and, if it exists, the signal folder. The old watcher is
// stopped only once the new one runs, so a failure on a restart leaves the earlier watch working.
bool AgentActivityController::startWatching() {
    const QUuid generation = m_generation;
    std::unique_ptr<AgentLogWatching> watcher = m_makeWatcher();
    QStringList paths;
    for (const auto& folder : std::as_const(m_folders))
        paths.append(folder.first);
    if (QFileInfo(signalFolder()).isDir())
        paths.append(QDir::cleanPath(signalFolder()));
    const bool started = watcher->start(paths, [self = QPointer<AgentActivityController>(this), generation](const QStringList& changed) {
        // On the watcher's thread: only hand the paths over.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [self, generation, changed] {
                // The controller may be gone by the time the queued call runs, so the QPointer is
                // tested here and not on the watcher's thread.
                if (self)
                    self->handleChanges(changed, generation);
            },
            Qt::QueuedConnection);
    });
    if (!started)
        return false;
    if (m_watcher)
        m_watcher->stop();
    m_watcher = std::move(watcher);
    return true;
}

// Takes changes on the application's thread. A call queued before following stopped may still
// arrive, and its old generation or the cleared flag ends it here.
void AgentActivityController::handleChanges(const QStringList& paths, const QUuid& generation) {
    if (generation != m_generation || !m_following)
        return;
    const QString signalPrefix = QDir::cleanPath(signalFolder()) + QLatin1Char('/');
    // One changed signal file is enough to read the whole folder once, however many are listed. A
    // log's .jsonl name does not end in .json, so it doesn't count as a signal.
    if (std::ranges::any_of(paths, [&](const QString& path) {
            return path.startsWith(signalPrefix) && path.endsWith(QLatin1String(".json"));
        }))
        applyHookSignals(claudehook::readSignals(m_home, m_clock->wallNow()));
    for (const QString& path : paths)
        if (path.endsWith(QLatin1String(".jsonl")))
            m_pendingPaths.append(path);
    // Only one read runs at a time. If one is under way, the paths wait, and its end calls
    // readPending.
    if (!m_readWatcher && !m_pendingPaths.isEmpty())
        readPending();
}

// Turns the waiting paths into one read. Repeats are dropped, so A, B, A becomes A, B, and each
// path gets the agent of the folder it lies in; a path outside the followed folders is ignored.
// The list is emptied before the read starts, so a file that changes during it is queued again.
void AgentActivityController::readPending() {
    if (m_pendingPaths.isEmpty() || !m_reader || !m_following)
        return;
    QList<std::pair<QString, AgentSource>> paired;
    QSet<QString> seen;
    for (const QString& path : std::as_const(m_pendingPaths)) {
        if (seen.contains(path))
            continue;
        seen.insert(path);
        for (const auto& folder : std::as_const(m_folders))
            if (path.startsWith(folder.first + QLatin1Char('/'))) {
                paired.append({path, folder.second});
                break;
            }
    }
    m_pendingPaths.clear();
    if (paired.isEmpty())
        return;
    // The job holds its own share of the reader, which therefore lives on even if stopFollowing
    // resets m_reader meanwhile.
    watchRead(QtConcurrent::run([reader = m_reader, paired] { return reader->read(paired); }));
}

// Waits for a background job and applies its result on this object's thread. The finished handler
// is connected before setFuture, since a job that is already done could otherwise report its end
// unheard.
void AgentActivityController::watchRead(QFuture<QList<AgentLogReader::Batch>> reading) {
    const QUuid generation = m_generation;
    m_readWatcher = new QFutureWatcher<QList<AgentLogReader::Batch>>(this);
    auto* watcher = m_readWatcher;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        if (m_readWatcher != watcher)
            return;
        // Cleared before readPending, which may start the next read and store a new watcher here;
        // clearing it afterwards would lose that one and let two reads overlap.
        m_readWatcher = nullptr;
        if (generation != m_generation)
            return;
        applyBatches(watcher->result());
        readPending();
    });
    watcher->setFuture(reading);
}

// Ends a run and returns to the state before it. With endTasks, tasks the monitor still holds open
// are closed with a note; otherwise they stay as they are and just lose their session. The new
// generation makes changes already queued by the watcher come to nothing.
void AgentActivityController::stopFollowing(bool endTasks) {
    if (m_watcher)
        m_watcher->stop();
    m_watcher.reset();
    // A read under way finishes on its own; its batches belong to the old generation and are dropped.
    if (m_readWatcher) {
        // Cutting the connection removes the handler that would also have deleted the watcher, so
        // deleteLater is connected again for the time when the read ends.
        m_readWatcher->disconnect(this);
        connect(m_readWatcher, &QFutureWatcherBase::finished, m_readWatcher, &QObject::deleteLater);
        m_readWatcher = nullptr;
    }
    m_quietCheck.reset();
    m_generation = QUuid::createUuid();
    m_reader.reset();
    m_pendingPaths.clear();
    m_folders.clear();
    if (endTasks && m_monitor)
        for (const Session& session : std::as_const(m_sessions))
            if (session.taskID && monitorHoldsOpen(*session.taskID))
                m_monitor->stopTracking(*session.taskID, followingOffNote);
    m_sessions.clear();
    m_following = false;
    m_watchedFolders.clear();
    m_workingSessions = 0;
    emit changed();
}

// The result has three cases: an error, success without a path when a settings file was newly
// made, and success with the path of the copy. The double dereference is reached only in the last
// one.
void AgentActivityController::connectClaudeHook() {
    const auto connected = claudehook::install(m_home, m_clock->wallNow());
    if (!connected)
        m_claudeHookNote = connected.error().message();
    else if (!*connected)
        m_claudeHookNote =
            QStringLiteral("Connected. Claude Code had no settings file yet, so TALVORN created one with just this hook.");
    else
        m_claudeHookNote = QStringLiteral("Connected. A copy of your previous Claude Code settings is in ") +
                           tildePath(QDir::cleanPath(**connected)) + QStringLiteral(".");
    // The status is read again at once. When the settings watch later reports this same write,
    // rereadHookStatus finds the status unchanged and leaves the note standing.
    m_claudeHook = claudehook::hookStatus(m_home);
    // The signal folder may exist only now; a failed restart keeps the earlier watch.
    if (m_following)
        (void)startWatching();
    emit changed();
}

// Either the success text or the error becomes the note, and the status is read afresh in both
// cases, so it shows what the settings hold and not what was attempted.
void AgentActivityController::disconnectClaudeHook() {
    const auto removed = claudehook::uninstall(m_home);
    m_claudeHookNote = removed ? QStringLiteral("Disconnected. TALVORN's hook was removed from Claude Code's settings.")
                               : removed.error().message();
    m_claudeHook = claudehook::hookStatus(m_home);
    emit changed();
}

// Starts the quiet time at now. Otherwise a new session without a task could count as stale in the
// same pass that created it.
AgentActivityController::Session AgentActivityController::newSession() const {
    Session session;
    session.lastActivity = m_clock->continuousNow();
    return session;
}

// Tells whether a task can still be reported to. It is false without a monitor, for an id the
// monitor no longer lists and for a task whose tracking has ended.
bool AgentActivityController::monitorHoldsOpen(const QUuid& id) const {
    if (!m_monitor)
        return false;
    const auto& tasks = m_monitor->tasks();
    const auto found = std::ranges::find(tasks, id, &TrackedTask::id);
    return found != tasks.end() && !found->trackingEnded;
}

// Runs each batch's signals, in order, on a copy of its session, so the changes count only once
// the copy is put back. Stale sessions are forgotten after that, and then the working count is
// made from what remains.
void AgentActivityController::applyBatches(const QList<AgentLogReader::Batch>& batches) {
    for (const auto& batch : batches) {
        // A sub-agent's log never makes, changes or ends a task.
        if (batch.isSubagent)
            continue;
        const QString key = sessionKey(batch.source, batch.sessionID);
        Session session = m_sessions.value(key, newSession());
        session.source = batch.source;
        // A folder from the log replaces the earlier one, but a batch without a folder keeps what
        // is known.
        if (batch.folder)
            session.folder = batch.folder;
        for (const AgentSignal& signal : batch.signalList)
            apply(session, signal, batch);
        m_sessions.insert(key, session);
    }
    forgetStaleSessions();
    recount();
    scheduleQuietCheck();
}

void AgentActivityController::applyHookSignals(const QList<claudehook::Signal>& hookSignals) {
    for (const auto& signal : hookSignals) {
        const QString key = sessionKey(AgentSource::claudeCode, signal.sessionID);
        Session session = m_sessions.value(key, newSession());
        session.source = AgentSource::claudeCode;
        // The pid comes from a file name any program of the user could write, and may be taken by
        // another process later: it is held only for a running agent, with its start.
        if (signal.processID) {
            // Without a locator, or if no Claude process has this pid now, the pid is left out and
            // what the session already holds stays. focusSession compares the start time later.
            if (const auto start = m_locator ? m_locator->agentProcessStart(*signal.processID, processNames(AgentSource::claudeCode))
                                             : std::nullopt) {
                session.processID = signal.processID;
                session.processStart = start;
            }
        }
        if (!session.folder && signal.workingPath)
            session.folder = AgentSignal::folderName(QJsonValue(*signal.workingPath));
        // Other kinds of signal just add the pid and folder above. A request for the user is
        // wrapped in a batch of its own, so that it goes through the same states as one found in a
        // log.
        if (signal.kind == claudehook::Signal::Kind::needsYou) {
            const AgentLogReader::Batch batch{AgentSource::claudeCode, signal.sessionID, session.folder, false,
                                              {AgentSignal::of(Kind::needsInput)}};
            apply(session, batch.signalList.first(), batch);
        }
        m_sessions.insert(key, session);
    }
    recount();
    scheduleQuietCheck();
}

// Moves a session by one signal and tells the monitor. For turnStarted, activity, turnCompleted,
// activity: the first starts a task, the second finds it running and reports nothing, the third
// completes it and lets it go, and the fourth starts a second task, noted as continued after the
// previous turn.
void AgentActivityController::apply(Session& session, const AgentSignal& signal, const AgentLogReader::Batch& batch) {
    session.lastActivity = m_clock->continuousNow();
    // A task may have been ended in the monitor meanwhile. Letting go of it here makes the next
    // working signal start a new task instead of reporting to a closed one.
    if (session.taskID && !monitorHoldsOpen(*session.taskID))
        session.taskID.reset();
    switch (signal.kind) {
    case Kind::session:
        return;
    case Kind::turnStarted:
    case Kind::activity:
        if (!session.taskID)
            startTask(session, batch,
                      signal.kind == Kind::turnStarted ? QStringLiteral("Working on a new request.")
                      : session.hadTurn                ? QStringLiteral("Continued after its previous turn ended.")
                                                       : QStringLiteral("Already working when TALVORN started following it."));
        else if (session.state != TrackedTaskState::running)
            reportState(session, TrackedTaskState::running, QStringLiteral("Working again."));
        break;
    case Kind::needsInput:
        // startTask may fail and leave the session without a task, so the id is tested again
        // before the waiting state is reported.
        if (!session.taskID)
            startTask(session, batch, waitingNote);
        if (session.taskID)
            reportState(session, TrackedTaskState::waitingForUser, waitingNote);
        break;
    case Kind::turnCompleted:
        if (session.taskID)
            reportState(session, TrackedTaskState::completed,
                        QStringLiteral("Finished its turn and is waiting for your next message."));
        // The session itself stays, but its next turn gets a task of its own. If no task was
        // there, the end of the turn goes unreported.
        session.taskID.reset();
        break;
    case Kind::turnCancelled:
        if (session.taskID)
            reportState(session, TrackedTaskState::cancelled, QStringLiteral("The turn was interrupted."));
        session.taskID.reset();
        break;
    case Kind::turnFailed:
        // Unlike a completed or cancelled turn, a failed one gets a task even if its start was
        // missed, so the error is not lost from view.
        if (!session.taskID)
            startTask(session, batch, QStringLiteral("The turn ended with an error."));
        if (session.taskID)
            reportState(session, TrackedTaskState::failed,
                        QStringLiteral("The turn ended with an error. Open the session for details."));
        session.taskID.reset();
        break;
    }
    // Reached by each kind except session, which returns above. It chooses between the two notes
    // for activity that has no task.
    session.hadTurn = true;
}

// Opens a task for the session and reports it as running. If the monitor refuses, the session
// keeps no task and the issue is shown; a later signal that needs a task tries again.
void AgentActivityController::startTask(Session& session, const AgentLogReader::Batch& batch, const QString& note) {
    if (!m_monitor)
        return;
    const bool codex = batch.source == AgentSource::codex;
    const QString title = (codex ? QStringLiteral("Codex") : QStringLiteral("Claude Code")) + QStringLiteral(" · ") +
                          batch.folder.value_or(QStringLiteral("Session"));
    KeepAwakeSessions* awake = m_monitor->awake();
    // Keeping awake is asked for only when it is wanted and possible, so a missing or unavailable
    // Keep Awake does not stop the task from starting.
    const bool wish = m_preferences.keepsAwake && awake && awake->canStartSession();
    const auto started = m_monitor->startTask(title, codex ? TrackedTaskKind::codex : TrackedTaskKind::claudeCode,
                                              TrackedTask::Reporter::agentLog, m_monitor->preferences().maximumMinutes, wish);
    if (!started) {
        m_issue = errorDescription(started.error());
        return;
    }
    // Asked again after the start. A task that is among the owners is held awake whatever
    // canStartSession now says, so the notice is left out for it.
    if (m_preferences.keepsAwake && (!awake || !awake->canStartSession()) && !m_monitor->awakeOwners().contains(*started))
        m_issue = awakeUnavailable;
    // A Codex session's id names its thread, which the task then opens; an id that is not one leaves
    // the task without a link.
    if (codex)
        if (const auto destination = TaskCodexDestination::fromLink(batch.sessionID))
            m_monitor->navigation()->setDestination(*destination, *started);
    // The id must be set before the report, because reportState without one only changes the
    // session's state and the note would not reach the monitor.
    session.taskID = *started;
    session.state = TrackedTaskState::running;
    reportState(session, TrackedTaskState::running, note);
}

// The session's state follows only an accepted report. A task that is missing or ended is let go;
// on another error the old state stays, so a running session that has gone quiet is reported again
// at the next check.
void AgentActivityController::reportState(Session& session, TrackedTaskState state, const QString& note) {
    if (!m_monitor || !session.taskID) {
        session.state = state;
        return;
    }
    const auto reported = m_monitor->report(*session.taskID, state, note, TrackedTask::Reporter::agentLog);
    if (reported)
        session.state = state;
    else if (reported.error() == TaskMonitorError::missing || reported.error() == TaskMonitorError::ended)
        session.taskID.reset();
    else
        m_issue = errorDescription(reported.error());
}

// Removes sessions that have no task and were quiet for quietAfter. One with a task stays however
// long it is silent, since its next signal still has to reach that task.
void AgentActivityController::forgetStaleSessions() {
    const auto now = m_clock->continuousNow();
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        if (!it->taskID && now - it->lastActivity >= quietAfter)
            it = m_sessions.erase(it);
        else
            ++it;
    }
}

// Counts sessions with a running task; those waiting, unknown or without a task are left out. The
// signal is sent even if the number is the same, because titles, states or the issue may have
// changed.
void AgentActivityController::recount() {
    int working = 0;
    for (const Session& session : std::as_const(m_sessions))
        working += session.taskID && session.state == TrackedTaskState::running ? 1 : 0;
    m_workingSessions = working;
    emit changed();
}

// Keeps at most one wake-up pending and asks for none while no session has a task, so an idle
// controller does not wake the program. New batches and hook signals call this again.
void AgentActivityController::scheduleQuietCheck() {
    if (m_quietCheck)
        return;
    bool anyTask = false;
    for (const Session& session : std::as_const(m_sessions))
        anyTask = anyTask || session.taskID.has_value();
    if (!anyTask)
        return;
    m_quietCheck = m_clock->wakeAt(m_clock->continuousNow() + quietCheckPeriod, [self = QPointer<AgentActivityController>(this)] {
        if (!self)
            return;
        // The wake-up has fired; the next one is asked for afresh while tasks remain.
        QMetaObject::invokeMethod(self.data(), [self] {
            if (!self)
                return;
            // The reset has to come before the new request, as scheduleQuietCheck returns at once
            // while m_quietCheck is set. Since this runs queued, the wake-up is not destroyed from
            // inside its own callback.
            self->m_quietCheck.reset();
            self->checkQuietSessions();
            self->scheduleQuietCheck();
        }, Qt::QueuedConnection);
    });
}

// Marks running sessions without recent activity as unknown. Sessions waiting for the user are
// left alone, as silence is expected there. The new state keeps the note from being reported
// twice, and the next activity reports the session as working again.
void AgentActivityController::checkQuietSessions() {
    const auto now = m_clock->continuousNow();
    for (Session& session : m_sessions)
        if (session.taskID && session.state == TrackedTaskState::running && now - session.lastActivity >= quietAfter)
            reportState(session, TrackedTaskState::unknown, quietNote);
    recount();
}

// True if focusSession has something to look with: the agent and either a pid or a folder. It does
// not ask whether the process still runs.
bool AgentActivityController::hasSession(const QUuid& taskID) const {
    for (const Session& session : std::as_const(m_sessions))
        if (session.taskID == taskID && session.source && (session.processID || session.folder))
            return true;
    return false;
}

// Returns the first waiting task in the order of the container, which need not be the one that has
// waited longest.
std::optional<QUuid> AgentActivityController::waitingTaskID() const {
    for (const Session& session : std::as_const(m_sessions))
        if (session.taskID && session.state == TrackedTaskState::waitingForUser)
            return session.taskID;
    return std::nullopt;
}

// Looks for the agent's window in steps: the pid from the hook, then a search by process name and
// folder, then the place that process runs in. Each failure answers done with its reason and
// returns; otherwise done is handed on to the locator.
void AgentActivityController::focusSession(const QUuid& taskID, std::function<void(AgentFocusOutcome)> done) {
    const auto session = std::ranges::find_if(m_sessions, [&](const Session& s) { return s.taskID == taskID; });
    if (session == m_sessions.end() || !session->source) {
        done(AgentFocusOutcome::notFound(QStringLiteral("This task is no longer linked to an agent session.")));
        return;
    }
    if (!m_locator) {
        done(AgentFocusOutcome::notFound(QStringLiteral("Agent sessions cannot be looked for here.")));
        return;
    }
    const QStringList names = processNames(*session->source);
    std::optional<qint64> pid;
    // A pid may since belong to another process, so it counts only if the start time now equals
    // the stored one. If not, the search by folder takes over.
    if (session->processID && session->processStart &&
        m_locator->agentProcessStart(*session->processID, names) == session->processStart)
        pid = *session->processID;
    if (!pid && session->folder) {
        const auto found = m_locator->findProcess(names, *session->folder);
        if (!found) {
            done(AgentFocusOutcome::notFound(found.error()));
            return;
        }
        pid = *found;
    }
    // Reached without a pid when the stored one no longer fits and the session has no folder to
    // search by.
    if (!pid) {
        done(AgentFocusOutcome::notFound(QStringLiteral("The agent's process is no longer running.")));
        return;
    }
    const auto place = m_locator->place(*pid);
    if (!place) {
        done(AgentFocusOutcome::notFound(place.error()));
        return;
    }
    m_locator->focus(*place, std::move(done));
}

} // namespace talvorn
