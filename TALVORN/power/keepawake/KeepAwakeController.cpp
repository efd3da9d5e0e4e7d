/*
 * Runs keep-awake sessions from request to end, with one system power activity held for all of
 * them together. A timed request is validated, monitoring is started and the session is activated
 * at once. A conditional request first waits in the pending list until its watcher confirms the
 * target, then passes through the same activation with the id and number it already has.
 * `m_resources`, keyed by session id, holds what must be cancelled along with a session, so code
 * that removes a session also takes its entry. State changes are published through
 * `notifyChanged`, after the lists and the power activity agree.
 */
#include "TALVORN/power/keepawake/KeepAwakeController.h"

#include "TALVORN/power/keepawake/GraphemeText.h"
#include "TALVORN/power/keepawake/KeepAwakeConditionWatcher.h"
#include "TALVORN/power/keepawake/KeepAwakeConditionWatching.h"
#include "TALVORN/power/keepawake/KeepAwakeService.h"
#include "TALVORN/power/keepawake/KeepAwakeSessionResources.h"
#include "TALVORN/power/keepawake/KeepAwakeTask.h"
#include "platform/power/ContinuousClock.h"
#include "platform/power/Power.h"
#include "platform/power/PowerEvents.h"
#include "platform/power/PowerSource.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

namespace talvorn {

KeepAwakeController::KeepAwakeController(Dependencies dependencies, QObject* parent)
    : KeepAwakeSessions(parent)
    , m_power(dependencies.power)
    , m_settings(std::move(dependencies.settings))
    , m_service(std::move(dependencies.service))
    , m_shortcutRegistry(std::move(dependencies.shortcutRegistry))
    , m_makeConditionWatcher(std::move(dependencies.makeConditionWatcher))
    , m_environment(std::move(dependencies.environment))
    , m_generation(QUuid::createUuid()) {
    m_preferences = m_settings.loadKeepAwakePreferences();
    if (!m_service)
        m_service = std::make_unique<KeepAwakeService>(*m_power.keepAwake);
    if (!m_makeConditionWatcher) {
        // Copied into locals because the factory outlives `dependencies`; it captures the two
        // pointers and not the controller.
        platform::Power* power = &m_power;
        platform::RunningApplications* applications = dependencies.runningApplications;
        m_makeConditionWatcher = [power, applications]() -> std::unique_ptr<KeepAwakeConditionWatching> {
            return std::make_unique<KeepAwakeConditionWatcher>(*power, applications);
        };
    }
    // The callbacks hold a guarded pointer, so an event delivered after the controller is gone
    // does nothing.
    QPointer<KeepAwakeController> self(this);
    m_power.events->setOnEvent([self](platform::PowerEvent event) {
        if (self)
            self->handleEnvironmentEvent(event);
    });
    if (m_shortcutRegistry)
        m_shortcutRegistry->setOnShortcut([self](const QString& action) {
            if (self)
                self->performShortcut(action);
        });
}

KeepAwakeController::~KeepAwakeController() {
    // Watchers are cancelled first, then the event source is stopped and its callback removed, so
    // neither can start new work while the power activity is being released.
    for (const auto& resources : std::as_const(m_resources))
        resources->cancel();
    m_resources.clear();
    m_expirationTask.reset();
    m_power.events->stop();
    m_power.events->setOnEvent({});
    m_service->end();
    if (m_shortcutRegistry)
        m_shortcutRegistry->unregisterAll();
}

QDateTime KeepAwakeController::now() const {
    return m_power.clock->wallNow();
}

std::chrono::nanoseconds KeepAwakeController::continuousNow() const {
    return m_power.clock->continuousNow();
}

KeepAwakeEnvironment KeepAwakeController::readEnvironment() const {
    // An injected reader replaces the platform's power source entirely.
    if (m_environment)
        return m_environment();
    const platform::PowerSupplyReading reading = m_power.source->read();
    KeepAwakeEnvironment environment;
    environment.battery.percentage = reading.percentage;
    environment.battery.isPresent = reading.isPresent;
    environment.battery.isExternalPower = reading.isExternalPower;
    environment.battery.isCharging = reading.isCharging;
    environment.isThermallyCritical = m_power.source->isThermallyCritical();
    return environment;
}

void KeepAwakeController::setMessage(const std::optional<QString>& message) {
    if (m_message == message)
        return;
    m_message = message;
    notifyChanged();
}

void KeepAwakeController::setRequestedSessionKind(const std::optional<KeepAwakeSessionKind>& kind) {
    if (m_requestedSessionKind == kind)
        return;
    m_requestedSessionKind = kind;
    notifyChanged();
}

qsizetype KeepAwakeController::indexOfSession(const QUuid& id) const {
    for (qsizetype i = 0; i < m_sessions.size(); ++i) {
        if (m_sessions[i].id == id)
            return i;
    }
    return -1;
}

qsizetype KeepAwakeController::indexOfPending(const QUuid& id) const {
    for (qsizetype i = 0; i < m_pendingSessions.size(); ++i) {
        if (m_pendingSessions[i].id == id)
            return i;
    }
    return -1;
}

// The direct callback runs before the signal, so its work is done when the signal's receivers
// look.
void KeepAwakeController::notifyChanged() {
    if (onStateChanged)
        onStateChanged();
    emit changed();
}

void KeepAwakeController::reportFailure(const QString& text) {
    m_message = text;
    // The failure state is raised only when no session is active; with one still running, just the
    // message is shown.
    m_hasFailure = m_sessions.isEmpty();
    notifyChanged();
}

// Safe to call before each start, since it does nothing once monitoring runs. A failure has
// already been reported when this returns false.
bool KeepAwakeController::ensureMonitoring() {
    if (m_isMonitoring)
        return true;
    if (m_power.events->start()) {
        m_isMonitoring = true;
        return true;
    }
    reportFailure(QStringLiteral("Power monitoring could not start. Try starting the session again."));
    return false;
}

void KeepAwakeController::stopMonitoringIfIdle() {
    if (hasAnySession())
        return;
    // Rules keep the monitoring alive without a session, but only while the feature is enabled.
    if (m_isEnabled && m_rulesRequireMonitoring)
        return;
    m_power.events->stop();
    m_isMonitoring = false;
}

std::optional<QString> KeepAwakeController::normalizedName(const std::optional<QString>& name) {
    if (!name)
        return std::nullopt;
    const QString trimmed = name->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Trimmed first, so leading spaces do not use up the limit, and cut by visible character, so
    // an emoji at the edge is kept whole or dropped.
    return graphemetext::first(trimmed, nameLimit);
}

QString KeepAwakeController::trackingFailureMessage(const KeepAwakeWatchFailure& failure) {
    if (failure.error)
        return errorDescription(*failure.error);
    return QStringLiteral("The session could not monitor its target. Choose the application or file again.");
}

void KeepAwakeController::setEnabled(bool enabled) {
    if (enabled == m_isEnabled)
        return;
    // Set before the sessions end: `endAllSessions` calls `stopMonitoringIfIdle`, which would keep
    // monitoring for the rules if the feature still counted as enabled.
    m_isEnabled = enabled;
    if (!enabled)
        endAllSessions();
    if (onShortcutConfigurationChanged)
        onShortcutConfigurationChanged();
    applyShortcuts();
    emit enabledChanged();
    notifyChanged();
}

bool KeepAwakeController::validateStart(const KeepAwakeLength& length) {
    if (!m_isEnabled) {
        reportFailure(QStringLiteral("Enable Keep Awake before starting a session."));
        return false;
    }
    if (const auto stop = readEnvironment().safetyMessage(m_preferences)) {
        // A safety stop applies to running sessions too, not just to the new one. The failure is
        // reported after they end, because `endAllSessions` clears the failure flag and
        // `reportFailure` sets it again.
        endAllSessions(*stop);
        reportFailure(*stop);
        return false;
    }
    if (!canStartSession()) {
        reportFailure(QStringLiteral("Up to 32 sessions can run at once. End a session to add another."));
        return false;
    }
    if (const auto invalid = length.validationMessage(now())) {
        reportFailure(*invalid);
        return false;
    }
    return true;
}

std::optional<QUuid> KeepAwakeController::startSession(const KeepAwakeLength& length,
                                                       const std::optional<KeepAwakeRuleOrigin>& origin,
                                                       std::optional<bool> keepDisplayAwake,
                                                       const std::optional<QString>& name, bool isTaskSession) {
    if (!validateStart(length))
        return std::nullopt;
    if (!ensureMonitoring())
        return std::nullopt;
    const QUuid id = QUuid::createUuid();
    // The number is used up even if activation fails, so later sessions may skip one.
    const qint64 number = m_nextNumber++;
    const bool display = keepDisplayAwake.value_or(m_preferences.keepDisplayAwake);
    if (activateSession(id, number, length, display, std::nullopt, origin, name, isTaskSession))
        return id;
    // Monitoring may have been started just for this request, so it is stopped again if nothing
    // else needs it.
    stopMonitoringIfIdle();
    return std::nullopt;
}

bool KeepAwakeController::activateSession(const QUuid& id, qint64 number, const KeepAwakeLength& length,
                                          bool keepDisplayAwake, const std::optional<KeepAwakeCondition>& condition,
                                          const std::optional<KeepAwakeRuleOrigin>& origin,
                                          const std::optional<QString>& name, bool isTaskSession) {
    // Enabled state, length and safety are checked again here because a conditional session
    // arrives long after its request was validated.
    if (!m_isEnabled)
        return false;
    const QDateTime start = now();
    if (const auto invalid = length.validationMessage(start)) {
        reportFailure(*invalid);
        return false;
    }
    if (const auto stop = readEnvironment().safetyMessage(m_preferences)) {
        endAllSessions(*stop);
        reportFailure(*stop);
        return false;
    }
    // A duration gets both a wall-clock end and a deadline on the continuous clock, which a change
    // of the system time does not move. For 90 seconds that is start plus 90,000 ms and continuous
    // now plus 90,000,000,000 ns. A fixed end date gets only the wall-clock end, and an indefinite
    // session neither.
    std::optional<QDateTime> endsAt;
    std::optional<std::chrono::nanoseconds> deadline;
    if (const auto* duration = std::get_if<KeepAwakeLength::Duration>(&length.value)) {
        const auto span = std::chrono::nanoseconds(qint64(std::llround(duration->seconds * 1e9)));
        endsAt = start.addMSecs(qint64(std::llround(duration->seconds * 1000.0)));
        deadline = continuousNow() + span;
    } else if (const auto* until = std::get_if<KeepAwakeLength::Until>(&length.value)) {
        endsAt = until->date;
    }
    KeepAwakeSession session;
    session.id = id;
    session.number = number;
    session.startedAt = start;
    session.endsAt = endsAt;
    session.keepDisplayAwake = keepDisplayAwake;
    session.condition = condition;
    session.origin = origin;
    session.name = normalizedName(name);
    session.isTaskSession = isTaskSession;

    // The power activity is applied to a proposed list first. If the system refuses, `m_sessions`
    // is unchanged and the running sessions go on.
    QList<KeepAwakeSession> proposed = m_sessions;
    proposed.append(session);
    if (const auto applied = applyPowerActivity(proposed); !applied) {
        // The system's reason takes the place of the bare "Try again": it says what to try.
        reportFailure(QStringLiteral("Keep Awake could not start the new session. ") + applied.error().message);
        return false;
    }
    // A conditional session already has an entry with its watcher under this id, which must be
    // kept; a timed one gets a new entry.
    auto& resources = m_resources[id];
    if (!resources)
        resources = std::make_shared<KeepAwakeSessionResources>();
    resources->durationDeadline = deadline;
    m_sessions.append(session);
    // A conditional session keeps the number of its request. If number 3 is confirmed after number
    // 4 became active, it is placed before it.
    std::stable_sort(m_sessions.begin(), m_sessions.end(),
                     [](const KeepAwakeSession& a, const KeepAwakeSession& b) { return a.number < b.number; });
    m_message.reset();
    m_hasFailure = false;
    scheduleExpiration();
    notifyChanged();
    enforceLimits();
    // Enforcing the limits may have ended the new session already, so success is read from the
    // list.
    return indexOfSession(id) >= 0;
}

std::expected<void, platform::PlatformError>
KeepAwakeController::applyPowerActivity(const QList<KeepAwakeSession>& proposed) {
    if (proposed.isEmpty()) {
        m_service->end();
        m_assertionDisplayMode.reset();
        return {};
    }
    // One session that wants the display on is enough to keep it on for all of them.
    const bool wanted = std::any_of(proposed.begin(), proposed.end(),
                                    [](const KeepAwakeSession& session) { return session.keepDisplayAwake; });
    // With a system-only activity held, a second system-only session changes nothing; one that
    // wants the display makes the service begin again in the other mode.
    if (m_service->isActive() && m_assertionDisplayMode == wanted)
        return {};
    auto begun = m_service->begin(wanted);
    if (begun) {
        m_assertionDisplayMode = wanted;
        return begun;
    }
    // The held activity (if any) is still the one that was held before, so the recorded display mode
    // stays true to it; with nothing held there is none.
    if (!m_service->isActive())
        m_assertionDisplayMode.reset();
    return begun;
}

bool KeepAwakeController::startConditionalSession(const KeepAwakeCondition& condition,
                                                  const std::optional<QString>& name, double maximumDuration) {
    if (const auto invalid = condition.validationMessage()) {
        reportFailure(*invalid);
        return false;
    }
    // The maximum duration is validated as an ordinary timed length, though its clock starts only
    // at activation.
    if (!validateStart(KeepAwakeLength::duration(maximumDuration)))
        return false;
    if (!ensureMonitoring())
        return false;
    PendingKeepAwakeSession pending;
    pending.id = QUuid::createUuid();
    pending.number = m_nextNumber++;
    pending.condition = condition;
    pending.maximumDuration = maximumDuration;
    pending.keepDisplayAwake = m_preferences.keepDisplayAwake;
    pending.name = normalizedName(name);

    // The entry is stored with the pending session, so cancelling either stage finds the watcher
    // and the task under the same id.
    auto resources = std::make_shared<KeepAwakeSessionResources>();
    resources->watcher = m_makeConditionWatcher();
    resources->task = std::make_shared<KeepAwakeTask>();
    m_resources.insert(pending.id, resources);
    m_pendingSessions.append(pending);
    m_message.reset();
    m_hasFailure = false;

    // The start runs from the event loop, as a task of its own would, after this call has published.
    QPointer<KeepAwakeController> self(this);
    const QUuid id = pending.id;
    const std::shared_ptr<KeepAwakeTask> task = resources->task;
    QMetaObject::invokeMethod(
        this,
        [self, id, task] {
            // The session may have been cancelled between the request and this turn of the event
            // loop.
            if (self && !task->isCancelled())
                self->runStartTask(id, task);
        },
        Qt::QueuedConnection);
    notifyChanged();
    enforceLimits();
    return true;
}

void KeepAwakeController::runStartTask(const QUuid& id, const std::shared_ptr<KeepAwakeTask>& task) {
    const qsizetype index = indexOfPending(id);
    const auto resources = m_resources.value(id);
    if (index < 0 || !resources || !resources->watcher)
        return;
    // Held by a local and by the callback, so a cancel that removes the map entry does not destroy
    // the watcher in the middle of its own call.
    const std::shared_ptr<KeepAwakeConditionWatching> watcher = resources->watcher;
    const KeepAwakeCondition condition = m_pendingSessions[index].condition;
    QPointer<KeepAwakeController> self(this);
    watcher->start(condition, [self, id, task, watcher](std::expected<void, KeepAwakeWatchFailure> started) {
        if (started && !task->isCancelled()) {
            // The target was confirmed, but the controller, the feature or the pending entry has
            // gone meanwhile, so only the watcher is left to stop.
            if (!self || !self->m_isEnabled || self->indexOfPending(id) < 0) {
                watcher->cancel();
                return;
            }
            // Moved out of the pending list before activation, so the session never appears in
            // both lists. Its resources stay in the map for `activateSession` to reuse.
            const PendingKeepAwakeSession pending = self->m_pendingSessions.takeAt(self->indexOfPending(id));
            if (self->activateSession(pending.id, pending.number, KeepAwakeLength::duration(pending.maximumDuration),
                                      pending.keepDisplayAwake, pending.condition, std::nullopt, pending.name,
                                      false)) {
                self->watchConditionEnd(id);
                return;
            }
            // Activation can fail after `endAllSessions` has already emptied the map, so the entry
            // may be missing.
            if (auto entry = self->m_resources.take(id))
                entry->cancel();
            self->stopMonitoringIfIdle();
            // The pending list changed even though nothing became active.
            self->notifyChanged();
            return;
        }
        watcher->cancel();
        const KeepAwakeWatchFailure failure =
            task->isCancelled() || started ? KeepAwakeWatchFailure::cancelled() : started.error();
        // Whoever removed the pending entry has already published that change, so there is nothing
        // left to report.
        if (!self || self->indexOfPending(id) < 0)
            return;
        // The entry goes first and the failure is reported last; a cancellation is dropped
        // silently because it is not an error to show.
        self->cancelPending(id);
        if (!failure.isCancellation())
            self->reportFailure(trackingFailureMessage(failure));
    });
}

void KeepAwakeController::toggleSession() {
    if (!m_isEnabled)
        return;
    // The remembered id may belong to a session that has since ended, so it counts only while it
    // is in the active list. Otherwise the shortcut starts a new session.
    if (m_shortcutSessionID && indexOfSession(*m_shortcutSessionID) >= 0) {
        const QUuid id = *m_shortcutSessionID;
        m_shortcutSessionID.reset();
        endSession(id);
        return;
    }
    m_shortcutSessionID = startSession(KeepAwakeLength::indefinitely(), std::nullopt, m_preferences.keepDisplayAwake);
}

bool KeepAwakeController::canStartSession() const {
    // Pending sessions take a place as well: 30 active and 2 pending fill a limit of 32, so a
    // confirmed target does not find its place taken.
    return m_isEnabled && m_sessions.size() + m_pendingSessions.size() < sessionLimit;
}

bool KeepAwakeController::canToggleSession() const {
    if (!m_isEnabled)
        return false;
    if (m_shortcutSessionID && indexOfSession(*m_shortcutSessionID) >= 0)
        return true;
    return canStartSession();
}

std::optional<QUuid> KeepAwakeController::startTimedSession(double seconds, bool keepDisplayAwake,
                                                           const std::optional<QString>& name, bool isTaskSession) {
    return startSession(KeepAwakeLength::duration(seconds), std::nullopt, keepDisplayAwake, name, isTaskSession);
}

QList<KeepAwakeSessions::Active> KeepAwakeController::activeSessions() const {
    QList<Active> active;
    active.reserve(m_sessions.size());
    for (const KeepAwakeSession& session : m_sessions)
        active.append({session.id, session.isTaskSession});
    return active;
}

bool KeepAwakeController::hasAnySession() const {
    return !m_sessions.isEmpty() || !m_pendingSessions.isEmpty();
}

QString KeepAwakeController::activeSessionsText() const {
    const qsizetype count = m_sessions.size();
    return QString::number(count) + (count == 1 ? QStringLiteral(" active session") : QStringLiteral(" active sessions"));
}

void KeepAwakeController::endSession(const QUuid& id, const std::optional<QString>& message) {
    // A pending session never became active, so it is dropped without showing the end message.
    if (indexOfPending(id) >= 0) {
        cancelPending(id);
        return;
    }
    if (indexOfSession(id) >= 0)
        endSessions({id}, message);
}

void KeepAwakeController::endSessions(const QSet<QUuid>& ids, const std::optional<QString>& message) {
    QList<KeepAwakeSession> remaining;
    for (const KeepAwakeSession& session : std::as_const(m_sessions)) {
        if (!ids.contains(session.id))
            remaining.append(session);
    }
    for (const QUuid& id : ids) {
        if (auto resources = m_resources.take(id))
            resources->cancel();
    }
    // The remaining sessions may need a different display mode. If that cannot be applied, keeping
    // them would promise something the system does not hold, so all are ended.
    if (!applyPowerActivity(remaining)) {
        endAllSessions();
        reportFailure(QStringLiteral("Keep Awake ended all sessions because the remaining display settings could not "
                                     "be applied. Start the sessions again."));
        return;
    }
    m_sessions = remaining;
    m_message = message;
    m_hasFailure = false;
    stopMonitoringIfIdle();
    scheduleExpiration();
    notifyChanged();
}

void KeepAwakeController::endAllSessions(const std::optional<QString>& message) {
    // Emitted before anything is cleared, so receivers can still see which sessions are being
    // stopped.
    emit allSessionsStopped();
    m_generation = QUuid::createUuid();
    m_expirationTask.reset();
    // The map and both lists are emptied before the first cancel, so code reached from a cancel
    // finds no session to end a second time.
    const auto taken = std::exchange(m_resources, {});
    m_pendingSessions.clear();
    m_sessions.clear();
    for (const auto& resources : taken)
        resources->cancel();
    m_service->end();
    m_assertionDisplayMode.reset();
    stopMonitoringIfIdle();
    m_message = message;
    m_hasFailure = false;
    notifyChanged();
}

void KeepAwakeController::cancelPending(const QUuid& id) {
    const qsizetype index = indexOfPending(id);
    if (index < 0)
        return;
    m_pendingSessions.removeAt(index);
    if (auto resources = m_resources.take(id))
        resources->cancel();
    stopMonitoringIfIdle();
    notifyChanged();
}

void KeepAwakeController::changeSessionTime(const QUuid& id, double seconds) {
    const qsizetype index = indexOfSession(id);
    // An indefinite session has no end to move.
    if (index < 0 || !m_sessions[index].endsAt)
        return;
    if (m_sessions[index].origin) {
        reportFailure(QStringLiteral("Automatic sessions use their rule's time limit. Edit the rule to change future "
                                     "sessions."));
        return;
    }
    const double left = remainingSeconds(m_sessions[index]);
    // Written as a negation so that NaN also counts as ended.
    if (!(left > 0)) {
        endSession(id, QStringLiteral("Your timed session has ended."));
        return;
    }
    // The limit is on the time remaining, not on the amount added. With 600,000 seconds left,
    // adding 7,200 gives 607,200, which is over 7 days (604,800), so it is refused.
    if (!std::isfinite(seconds) || seconds <= 0 || left + seconds > longestSeconds) {
        reportFailure(QStringLiteral("A timed session can have up to 7 days remaining."));
        return;
    }
    // Both ends must move together. With 600 seconds left and 300 added, the deadline moves by 300
    // seconds and the wall-clock end becomes 900,000 ms from now. A session with a fixed end date
    // has no deadline to move.
    if (const auto resources = m_resources.value(id); resources && resources->durationDeadline)
        *resources->durationDeadline += std::chrono::nanoseconds(qint64(std::llround(seconds * 1e9)));
    m_sessions[index].endsAt = now().addMSecs(qint64(std::llround((left + seconds) * 1000.0)));
    m_message.reset();
    m_hasFailure = false;
    enforceLimits();
    scheduleExpiration();
    notifyChanged();
}

bool KeepAwakeController::setRulesRequireMonitoring(bool required) {
    m_rulesRequireMonitoring = required;
    if (required && m_isEnabled) {
        if (!ensureMonitoring()) {
            // Withdrawn on failure, so the flag does not claim a need for monitoring that never
            // started.
            m_rulesRequireMonitoring = false;
            return false;
        }
        return true;
    }
    stopMonitoringIfIdle();
    return true;
}

} // namespace talvorn
