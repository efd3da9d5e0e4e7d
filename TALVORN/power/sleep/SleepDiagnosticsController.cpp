/*
 * Turns Keep Awake changes, system power events and battery readings into diary events, and reads
 * the current sleep blockers on request. An event goes through record(), which stamps it, appends
 * it to a copy of the journal, publishes that with setJournal() and stores it with save().
 * updateRecording() compares what should be recorded with m_isRecording and writes the start and
 * stop markers at each change. record() does nothing while that flag is off, so the flag is set
 * before a start marker and cleared after a stop marker. While m_needsRecovery is set, nothing is
 * written over the stored diary. A blocker read carries a generation id, which decides whether its
 * result still counts.
 */
#include "TALVORN/power/sleep/SleepDiagnosticsController.h"

#include "TALVORN/power/keepawake/GraphemeText.h"
#include "TALVORN/power/keepawake/KeepAwakeController.h"
#include "TALVORN/power/keepawake/PowerJson.h"
#include "platform/defaults/Defaults.h"
#include "platform/power/PowerAssertions.h"
#include "platform/power/PowerEvents.h"

#include <QFutureWatcher>
#include <QPointer>
#include <algorithm>
#include <utility>

namespace talvorn {
namespace {

// Splits a session's detail into parts. unexpectedEnds() cuts at it to get the first part back, so
// the details written by recordSessionChanges() must go on using it.
const QString separator = QStringLiteral(" \u00B7 ");

QString startText() {
    return QStringLiteral(
        "TALVORN is observing events from this point. Earlier activity and background wakes are "
        "not reconstructed.");
}
QString clearedText() {
    return QStringLiteral("History cleared. Earlier events are no longer available.");
}
QString stopText() {
    return QStringLiteral("Recording ended. Activity after this point is unknown until recording resumes.");
}
QString quitText() {
    return QStringLiteral("TALVORN quit. Later activity is unknown until recording resumes.");
}
QString sleepText() {
    return QStringLiteral(
        "The system announced that it is about to sleep. This notification does not identify the "
        "cause or prove the duration of deep sleep.");
}
QString wakeText() {
    return QStringLiteral(
        "The system announced a wake. Cause unknown; a nearby session or battery change is only a "
        "correlation.");
}
QString clockText() {
    return QStringLiteral("The system clock changed. Intervals across this boundary are not calculated.");
}
QString batteryText() {
    return QStringLiteral("Battery value from the shared measurement. Changes do not identify a wake cause.");
}

} // namespace

// The running blocker read: cancelling sets the flag the reader checks between processes, and the
// watcher goes with the task, so a cancelled read reports nothing.
struct SleepDiagnosticsController::RefreshTask {
    // Shared with the running read, so the flag stays valid for the reader after this task is
    // gone.
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
    // Has no parent; the destructor below is what disposes of it.
    QFutureWatcher<SleepBlockerResult>* watcher = new QFutureWatcher<SleepBlockerResult>;

    RefreshTask() = default;
    // A copy would cancel the same read and dispose of the same watcher a second time.
    RefreshTask(const RefreshTask&) = delete;
    RefreshTask& operator=(const RefreshTask&) = delete;
    // The watcher may be the one emitting right now, so it goes on the next turn of the loop.
    ~RefreshTask() {
        // The flag goes up first, so the reader can stop early. Disconnecting then keeps a finish
        // that is already on its way from reaching the controller.
        cancelled->store(true);
        watcher->disconnect();
        watcher->deleteLater();
    }
};

// The order of the steps matters. load() comes first, because save() would otherwise replace the
// stored diary with an empty one. The ends that load() adds for sessions cut short are stored
// before updateRecording() can append a new start marker, so they stay within the recording they
// belong to.
SleepDiagnosticsController::SleepDiagnosticsController(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_defaults(std::move(dependencies.defaults))
    , m_awake(dependencies.awake)
    , m_battery(std::move(dependencies.battery))
    , m_systemEvents(dependencies.systemEvents)
    , m_reader(std::move(dependencies.assertions))
    , m_observesSystem(dependencies.observesSystem)
    , m_now(std::move(dependencies.now))
    , m_timeZone(dependencies.timeZone.isValid() ? dependencies.timeZone : QTimeZone::systemTimeZone())
    , m_refreshGeneration(QUuid::createUuid()) {
    load();
    connect(&m_awake, &KeepAwakeController::changed, this, &SleepDiagnosticsController::updateRecording);
    connect(&m_awake, &KeepAwakeController::enabledChanged, this,
            &SleepDiagnosticsController::updateRecording);
    if (m_systemEvents) {
        // The callback is held by an object that outlives this one, so it checks that the
        // controller still exists.
        QPointer<SleepDiagnosticsController> self(this);
        m_systemEvents->setOnEvent([self](platform::PowerEvent event) {
            if (self)
                self->handleSystemEvent(event);
        });
    }
    // Saving prunes first; it writes nothing while the stored diary waits for recovery.
    save();
    updateRecording();
}

// The read is dropped first, so its finished handler cannot run on a half-destroyed controller.
// The event source is stopped only if this controller started it, and its callback is emptied
// because the source lives on. No stop marker is written here.
SleepDiagnosticsController::~SleepDiagnosticsController() {
    m_refreshTask.reset();
    if (m_systemEvents) {
        if (m_observingSystem)
            m_systemEvents->stop();
        m_systemEvents->setOnEvent({});
    }
}

// Replays the diary and keeps a list of sessions still open. Start marker, start of A, start of B,
// end of A leaves B open, so one end is returned for B, dated at the last event. With a stop
// marker after that, the list is emptied and nothing is returned. The pointers refer into
// `events`, which must not change meanwhile.
QList<SleepDiagnosticEvent> SleepDiagnosticsController::unexpectedEnds(const QList<SleepDiagnosticEvent>& events) {
    // Each session's start, in the order the sessions started, while no end follows it. Only the last
    // recording counts: a session still running when the recording stopped (or an earlier run left)
    // went on unrecorded, which is no crash of this run.
    QList<const SleepDiagnosticEvent*> open;
    for (const SleepDiagnosticEvent& event : events) {
        if (event.kind == SleepDiagnosticEvent::Kind::recordingStopped ||
            event.kind == SleepDiagnosticEvent::Kind::recordingStarted) {
            open.clear();
            continue;
        }
        if (!event.sessionID)
            continue;
        // Matching by id means a second start of an open session adds nothing. A sessionChanged
        // event passes both branches and leaves the list alone.
        const auto same = [&](const SleepDiagnosticEvent* each) { return each->sessionID == event.sessionID; };
        if (event.kind == SleepDiagnosticEvent::Kind::sessionStarted && std::none_of(open.begin(), open.end(), same))
            open.append(&event);
        else if (event.kind == SleepDiagnosticEvent::Kind::sessionEnded)
            open.removeIf(same);
    }
    QList<SleepDiagnosticEvent> ends;
    // The last moment the diary knows TALVORN ran; the time after it is not counted as kept awake.
    const double lastKnown = events.isEmpty() ? 0 : events.constLast().date;
    for (const SleepDiagnosticEvent* started : open) {
        SleepDiagnosticEvent ended;
        ended.id = QUuid::createUuid();
        ended.date = lastKnown;
        ended.kind = SleepDiagnosticEvent::Kind::sessionEnded;
        // Keeps only the first part of the start's detail: "A · B · C" becomes "A · TALVORN ended
        // unexpectedly", cut to the detail limit.
        ended.detail = graphemetext::first(started->detail.section(separator, 0, 0) + separator + unexpectedEndText(),
                                           SleepDiagnosticEvent::detailLimit);
        // With the id of its start, the new end closes the session, so the next launch does not
        // add another one.
        ended.sessionID = started->sessionID;
        ends.append(std::move(ended));
    }
    return ends;
}

QString SleepDiagnosticsController::unexpectedEndText() {
    return QStringLiteral("TALVORN ended unexpectedly");
}

QString SleepDiagnosticsController::storeFailureMessage(const QString& reason) {
    // The settings store says why (a full disk, a folder that cannot be written) and what helps; clearing
    // the history would not.
    return QStringLiteral("The diagnostic history could not be saved. ") + reason;
}

QString SleepDiagnosticsController::saveFailureMessage() {
    return QStringLiteral(
        "The diagnostic history could not be saved. Export the visible events, then clear the "
        "history and try again.");
}

QDateTime SleepDiagnosticsController::now() const {
    return m_now ? m_now() : QDateTime::currentDateTimeUtc();
}

double SleepDiagnosticsController::nowDate() const {
    return SleepDiagnosticEvent::dateFrom(now());
}

// With nothing stored, the default journal stays and no recovery is needed. A value of another
// type, one above byteLimit, or one that does not parse or validate sets m_needsRecovery instead.
// Exactly byteLimit bytes are accepted, just as save() accepts them.
void SleepDiagnosticsController::load() {
    const std::optional<QVariant> stored = m_defaults->value(QString(storageKey));
    if (!stored)
        return;
    if (stored->typeId() == QMetaType::QByteArray) {
        const QByteArray data = stored->toByteArray();
        if (data.size() <= byteLimit) {
            auto journal = SleepDiagnosticJournal::fromJson(data);
            if (journal && journal->isValid()) {
                m_journal = std::move(*journal);
                // Changes only the journal in memory; the constructor's save() stores it.
                m_journal.events.append(unexpectedEnds(m_journal.events));
                return;
            }
        }
    }
    // Kept as it is until the user asks to start afresh, which backs it up first.
    m_needsRecovery = true;
}

// An equal journal is dropped without a signal, so callers can hand over a copy without checking
// whether it differs.
void SleepDiagnosticsController::setJournal(SleepDiagnosticJournal journal) {
    if (journal == m_journal)
        return;
    m_journal = std::move(journal);
    emit journalChanged();
}

void SleepDiagnosticsController::setError(const std::optional<QString>& error) {
    if (error == m_error)
        return;
    m_error = error;
    emit errorChanged();
}

void SleepDiagnosticsController::setRefreshing(bool refreshing) {
    if (refreshing == m_isRefreshing)
        return;
    m_isRefreshing = refreshing;
    emit isRefreshingChanged();
}

// Can be called at any time: if the wanted state equals the present one, no marker is written and
// only session differences are noted. It must run after whatever changes one of the conditions in
// `wanted`.
void SleepDiagnosticsController::updateRecording() {
    const bool enabled = m_awake.isEnabled();
    if (enabled != m_canRefreshBlockers) {
        m_canRefreshBlockers = enabled;
        emit canRefreshBlockersChanged();
    }
    // Once the application quits, nothing starts recording again: keep-awake and the pages go on
    // changing as they are torn down, and a start after the quit marker would be false.
    const bool wanted = enabled && m_journal.recordingEnabled && !m_needsRecovery && !m_quitting;
    if (wanted != m_isRecording) {
        if (!wanted) {
            // Still recording here, so sessions that disappeared are noted before the stop.
            recordSessionChanges();
            // record() ignores events once m_isRecording is false, so the marker goes in before
            // the flag is cleared.
            record(SleepDiagnosticEvent::Kind::recordingStopped, stopText());
            m_isRecording = false;
            dropSystemObservation();
            // Forgotten so that the next start notes the sessions still running as started again.
            // unexpectedEnds() looks only at the last recording and would miss them otherwise.
            m_previousSessions.clear();
        } else {
            // Set first, or record() would drop the start marker.
            m_isRecording = true;
            record(SleepDiagnosticEvent::Kind::recordingStarted, startText());
            if (m_observesSystem)
                observeSystem();
        }
        emit isRecordingChanged();
    }
    // Right after a start m_previousSessions is empty, so each session already running gets its
    // start event behind the marker.
    if (m_isRecording)
        recordSessionChanges();
    if (!enabled) {
        // A new id makes the result of a read begun earlier count as outdated, even if it still
        // arrives.
        m_refreshGeneration = QUuid::createUuid();
        cancelRefresh();
        setRefreshing(false);
        // A time without blockers is also a result, that of a read which found none, so either one
        // is reason to signal the change.
        const bool hadBlockers = !m_blockers.isEmpty() || m_blockersMeasuredAt;
        m_blockers.clear();
        m_blockersMeasuredAt.reset();
        if (hadBlockers)
            emit blockersChanged();
        setError(std::nullopt);
    }
}

// The switch must be in the journal before updateRecording(), which reads it from there. The
// save() at the end is needed when Keep Awake is off: no marker is recorded then, so nothing else
// would store the new switch.
void SleepDiagnosticsController::setRecording(bool enabled) {
    if (m_needsRecovery)
        return;
    SleepDiagnosticJournal changed = m_journal;
    changed.recordingEnabled = enabled;
    setJournal(std::move(changed));
    updateRecording();
    save();
}

// The one place where events are built. A snapshot passed in wins over the shared reading; without
// either, the event has no battery values.
void SleepDiagnosticsController::record(SleepDiagnosticEvent::Kind kind, const QString& detail,
                                        const std::optional<QUuid>& sessionID,
                                        const std::optional<BatterySnapshot>& snapshot) {
    if (!m_isRecording || m_needsRecovery)
        return;
    const double date = nowDate();
    const std::optional<BatterySnapshot> reading =
        snapshot ? snapshot : (m_battery ? m_battery() : std::nullopt);
    SleepDiagnosticEvent event;
    event.id = QUuid::createUuid();
    event.date = date;
    event.kind = kind;
    event.detail = graphemetext::first(detail, SleepDiagnosticEvent::detailLimit);
    event.sessionID = sessionID;
    if (reading && reading->capturedAt.isValid()) {
        const double captured = SleepDiagnosticEvent::dateFrom(reading->capturedAt);
        // A reading 90 seconds old is attached, one 121 seconds old is not. A negative age, from a
        // reading dated after the event, is refused too.
        const double age = date - captured;
        if (age >= 0 && age <= batteryFreshSeconds) {
            // The percentage may be missing; the time and the power source are still kept.
            if (reading->percentage)
                event.batteryPercentage = *reading->percentage;
            event.batteryMeasuredAt = captured;
            event.isExternalPower = reading->isExternalPower;
        }
    }
    // The event goes into a copy, so setJournal() can see the difference and signal it.
    SleepDiagnosticJournal changed = m_journal;
    changed.events.append(std::move(event));
    setJournal(std::move(changed));
    save();
}

QString SleepDiagnosticsController::displayText(const KeepAwakeSession& session) {
    return session.keepDisplayAwake ? QStringLiteral("System and display") : QStringLiteral("System only");
}

// Compares the sessions seen last time with the present ones by id. If A and B were known and now
// a changed B and a new C are there, it records the end of A, the change of B and the start of C.
// Call it only while recording: otherwise record() drops the events, yet the list at the end moves
// on and the differences are lost.
void SleepDiagnosticsController::recordSessionChanges() {
    const QList<KeepAwakeSession> previous = m_previousSessions;
    const QList<KeepAwakeSession> current = m_awake.sessions();
    for (const KeepAwakeSession& session : previous) {
        const bool running = std::any_of(current.begin(), current.end(),
                                         [&](const KeepAwakeSession& each) { return each.id == session.id; });
        // Sessions that vanish together get the same message, since Keep Awake offers one for all
        // of them. Without a message, the fixed sentence claims nothing about the outcome.
        if (!running)
            record(SleepDiagnosticEvent::Kind::sessionEnded,
                   session.lengthText() + separator +
                       m_awake.message().value_or(
                           QStringLiteral("Session ended; task success is not inferred.")),
                   session.id);
    }
    for (const KeepAwakeSession& session : current) {
        const auto earlier =
            std::find_if(previous.begin(), previous.end(),
                         [&](const KeepAwakeSession& each) { return each.id == session.id; });
        // The length text comes first here because unexpectedEnds() takes the first part of this
        // detail for the end it writes.
        if (earlier == previous.end())
            record(SleepDiagnosticEvent::Kind::sessionStarted,
                   session.lengthText() + separator + session.kindText() + separator + displayText(session),
                   session.id);
        else if (!(*earlier == session))
            record(SleepDiagnosticEvent::Kind::sessionChanged,
                   session.lengthText() + separator + displayText(session), session.id);
    }
    m_previousSessions = current;
}

// A reading without a percentage or a valid time makes no event. Age is tested here as well as in
// record(), which would still store the event and merely leave out the stale value.
void SleepDiagnosticsController::recordBattery(const std::optional<BatterySnapshot>& snapshot) {
    if (!m_isRecording || !snapshot || !snapshot->percentage || !snapshot->capturedAt.isValid())
        return;
    const double date = nowDate();
    const double age = date - SleepDiagnosticEvent::dateFrom(snapshot->capturedAt);
    if (age < 0 || age > batteryFreshSeconds)
        return;
    // After a battery event at second 1000, a reading at 1299 is skipped and one at 1300 is
    // recorded.
    if (m_lastBatteryRecord && date - *m_lastBatteryRecord < batterySpacingSeconds)
        return;
    m_lastBatteryRecord = date;
    // Passes the snapshot on, so the event holds the value just tested and not whatever m_battery
    // returns now.
    record(SleepDiagnosticEvent::Kind::battery, batteryText(), std::nullopt, snapshot);
}

void SleepDiagnosticsController::observeSystem() {
    if (!m_systemEvents || m_observingSystem)
        return;
    // Keeps the outcome of start(), so that stop() is called only for a watch that really began.
    m_observingSystem = m_systemEvents->start();
}

void SleepDiagnosticsController::dropSystemObservation() {
    if (m_systemEvents && m_observingSystem)
        m_systemEvents->stop();
    m_observingSystem = false;
}

void SleepDiagnosticsController::handleSystemEvent(platform::PowerEvent event) {
    if (!m_isRecording) {
        // While not recording, only a quit matters: it is remembered so that updateRecording()
        // cannot start a recording during shutdown.
        m_quitting |= event == platform::PowerEvent::quit;
        return;
    }
    switch (event) {
    case platform::PowerEvent::sleep:
        // Stored before this returns, which is before the system is let go to sleep.
        record(SleepDiagnosticEvent::Kind::sleepRequested, sleepText());
        break;
    case platform::PowerEvent::wake:
        record(SleepDiagnosticEvent::Kind::woke, wakeText());
        break;
    case platform::PowerEvent::clockChanged:
        record(SleepDiagnosticEvent::Kind::clockChanged, clockText());
        break;
    case platform::PowerEvent::quit:
        // The switch stays on, so the next launch starts recording again with a new start event.
        // Keep-awake hears of the quit first, so the sessions it ended are noted before the marker.
        m_quitting = true;
        // Both records need m_isRecording, so it is cleared after them. From then on
        // updateRecording() finds the wanted state already reached and adds no second stop marker.
        recordSessionChanges();
        record(SleepDiagnosticEvent::Kind::recordingStopped, quitText());
        m_isRecording = false;
        dropSystemObservation();
        emit isRecordingChanged();
        break;
    // Changed conditions make no diary event.
    case platform::PowerEvent::conditionsChanged:
        break;
    }
}

// Prunes, then drops the oldest events in blocks of 100 until the data fits. If 250 events are too
// large, 150 are tried, then 50, then none. The shortened journal is also published, so the pages
// show what was to be stored.
void SleepDiagnosticsController::save() {
    if (m_needsRecovery)
        return;
    SleepDiagnosticJournal journal = m_journal;
    journal.prune(nowDate());
    QByteArray data = journal.toJson();
    while (data.size() > byteLimit && !journal.events.isEmpty()) {
        // The smaller of the two counts keeps the last block from reaching past the end of the
        // list.
        journal.events.remove(0, std::min<qsizetype>(journal.events.size(), 100));
        data = journal.toJson();
    }
    setJournal(std::move(journal));
    // Reached only with no events left, when the rest alone is too large; the stored diary is left
    // untouched.
    if (data.size() > byteLimit) {
        m_saveFailed = true;
        setError(saveFailureMessage());
        return;
    }
    if (const auto stored = m_defaults->setValue(QString(storageKey), data); !stored) {
        m_saveFailed = true;
        // An error clears only if an earlier save caused it, so a successful save does not hide a
        // failed blocker read.
        setError(storeFailureMessage(stored.error().message));
    } else if (std::exchange(m_saveFailed, false)) {
        setError(std::nullopt);
    }
}

void SleepDiagnosticsController::pruneExpired() {
    if (m_needsRecovery)
        return;
    SleepDiagnosticJournal pruned = m_journal;
    pruned.prune(nowDate());
    // save() prunes as well, but would write each time. Returning here avoids a write when nothing
    // has expired.
    if (pruned == m_journal)
        return;
    setJournal(std::move(pruned));
    save();
}

// A value that is not allowed is ignored without an error. The new period is in place before
// save() prunes, so a change takes effect at once.
void SleepDiagnosticsController::setRetentionDays(qint64 days) {
    if (!SleepDiagnosticJournal::isAllowedRetention(days) || m_needsRecovery)
        return;
    SleepDiagnosticJournal changed = m_journal;
    changed.retentionDays = days;
    setJournal(std::move(changed));
    save();
}

void SleepDiagnosticsController::clearHistory() {
    if (m_needsRecovery)
        return;
    SleepDiagnosticJournal changed = m_journal;
    // Only the events go; the recording switch and the retention period stay as they are.
    changed.events.clear();
    setJournal(std::move(changed));
    // Forgetting the sessions makes recordSessionChanges() note the running ones as started again,
    // so their later ends have a start to match. Without the old battery time, the next reading
    // need not wait out the spacing.
    m_previousSessions.clear();
    m_lastBatteryRecord.reset();
    if (m_isRecording) {
        record(SleepDiagnosticEvent::Kind::recordingStarted, clearedText());
        recordSessionChanges();
    }
    save();
}

// Works in a fixed order: copy the stored value, reset the journal, lift the recovery flag, store,
// then look at recording. save() and updateRecording() both respect the flag, so lifting it later
// would leave the fresh journal unsaved.
void SleepDiagnosticsController::recoverHistory() {
    if (const std::optional<QVariant> stored = m_defaults->value(QString(storageKey))) {
        // Without the copy, starting afresh would lose what could not be read: it waits then.
        if (!m_defaults->setValue(QString(recoveryKeyPrefix) + powerjson::uuidText(QUuid::createUuid()), *stored)) {
            setError(saveFailureMessage());
            return;
        }
    }
    setJournal(SleepDiagnosticJournal{});
    if (m_needsRecovery) {
        m_needsRecovery = false;
        emit needsRecoveryChanged();
    }
    setError(std::nullopt);
    save();
    updateRecording();
}

void SleepDiagnosticsController::cancelRefresh() {
    // Destroying the task is what cancels it; with no read running this does nothing.
    m_refreshTask.reset();
}

// One read at a time: a call during a running read is ignored. The generation made here is
// captured by the handler, which compares it before touching state.
void SleepDiagnosticsController::refreshBlockers() {
    if (!m_awake.isEnabled() || m_isRefreshing)
        return;
    setRefreshing(true);
    setError(std::nullopt);
    const QUuid generation = QUuid::createUuid();
    m_refreshGeneration = generation;
    auto task = std::make_unique<RefreshTask>();
    QFutureWatcher<SleepBlockerResult>* watcher = task->watcher;
    connect(watcher, &QFutureWatcher<SleepBlockerResult>::finished, this, [this, generation, watcher] {
        const SleepBlockerResult result = watcher->result();
        if (result) {
            // The refresh state needs no reset here, as updateRecording() clears it when Keep
            // Awake goes off.
            if (!m_awake.isEnabled())
                return;
            if (m_refreshGeneration == generation) {
                m_blockers = *result;
                m_blockersMeasuredAt = now();
                emit blockersChanged();
            }
        } else if (result.error().kind == SleepBlockerReadError::Kind::unavailable &&
                   m_refreshGeneration == generation) {
            setError(result.error().message);
        }
        if (m_refreshGeneration == generation) {
            setRefreshing(false);
            // Runs inside the watcher's own signal, which works because the task only schedules
            // the watcher's deletion. It is the last step, so nothing uses the task afterwards.
            m_refreshTask.reset();
        }
    });
    // The handler is connected and the task stored before the future is set, so a read that
    // finishes at once is neither missed nor finds m_refreshTask empty.
    m_refreshTask = std::move(task);
    watcher->setFuture(m_reader.read(m_refreshTask->cancelled));
}

} // namespace talvorn
