/*
 * Matches the enabled automatic rules against the current state of the system and turns a match
 * into a timed keep-awake session. A settings change arrives through refreshMonitoring, which sets
 * up the monitor and then runs evaluate; power, clock and monitor events and boundary wake-ups
 * reach evaluate more directly. A pass compares each trigger with the run state stored per rule in
 * m_runs, ends sessions that no longer fit, starts new ones and finally sets the wake-up for the
 * next schedule edge. Calls into the keep-awake controller can come back here through its signals,
 * so state is updated before such calls and the mutation generation is checked after them.
 */
#include "TALVORN/power/rules/KeepAwakeTriggerController.h"

#include "TALVORN/power/keepawake/KeepAwakeController.h"
#include "TALVORN/power/rules/KeepAwakeTriggerMonitoring.h"
#include "platform/power/ContinuousClock.h"

#include <QPointer>
#include <algorithm>
#include <chrono>
#include <cmath>

namespace talvorn {
namespace {

const QString waitingForCondition = QStringLiteral("Waiting for condition");

// Keeps the latest day key by string order, so an occurrence with an earlier key leaves the stored
// day alone. Occurrences that are not schedules carry no day and change nothing.
void recordScheduleDay(KeepAwakeRuleRunState& state, const KeepAwakeTriggerOccurrence& occurrence) {
    const auto* schedule = std::get_if<KeepAwakeTriggerOccurrence::Schedule>(&occurrence.value);
    if (!schedule)
        return;
    if (!state.latestScheduledDay || QString::compare(*state.latestScheduledDay, schedule->dayKey) < 0)
        state.latestScheduledDay = schedule->dayKey;
}

// Tells "cannot be measured" apart from "not met", because the callers treat the two differently.
// Only triggers made of system conditions can be undetermined; for the others this is false.
bool conditionsUndetermined(const KeepAwakeRule& rule, const KeepAwakeTriggerContext& context,
                            std::optional<bool> externalPower, const QDateTime& now, const QTimeZone& zone) {
    const auto* conditions = std::get_if<AwakeSystemConditions>(&rule.trigger.value);
    return conditions && conditions->matches(context, externalPower, now, zone) == AwakeConditionResult::unavailable;
}

// The pointer leads into the trigger passed in, so it may be used only while that trigger lives.
// Null means that the trigger has no schedule and so no edges to wake up for.
const KeepAwakeSchedule* scheduleOf(const KeepAwakeTrigger& trigger) {
    if (const auto* schedule = std::get_if<KeepAwakeSchedule>(&trigger.value))
        return schedule;
    if (const auto* conditions = std::get_if<AwakeSystemConditions>(&trigger.value))
        return conditions->schedule ? &*conditions->schedule : nullptr;
    return nullptr;
}

} // namespace

KeepAwakeTriggerController::KeepAwakeTriggerController(Dependencies dependencies, QObject* parent)
    : QObject(parent),
      m_awake(dependencies.awake),
      m_store(std::move(dependencies.store)),
      m_monitor(std::move(dependencies.monitor)),
      m_now(dependencies.now ? std::move(dependencies.now) : [] { return QDateTime::currentDateTime(); }),
      m_calendar(dependencies.calendar ? std::move(dependencies.calendar) : [] { return QTimeZone::systemTimeZone(); }),
      m_clock(dependencies.clock) {
    // After a failed load the configuration stays at its default and the failure flag makes
    // refreshMonitoring stop instead of start.
    if (auto loaded = m_store.loadKeepAwakeRules()) {
        m_configuration = *loaded;
    } else {
        m_hasLoadFailure = true;
        m_message = QStringLiteral(
            "Saved rules could not be read. Automatic rules are off and the saved data has not been changed.");
    }
    // The monitor holds this callback, so it gets a guarded pointer that turns to null with the
    // controller.
    QPointer<KeepAwakeTriggerController> self(this);
    m_monitor->setOnEvent([self](KeepAwakeTriggerMonitorEvent event) {
        if (self)
            self->handleMonitorEvent(event);
    });
    connect(&m_awake, &KeepAwakeController::environmentEventHandled, this,
            [this](platform::PowerEvent event) { handleKeepAwakeEvent(event); });
    connect(&m_awake, &KeepAwakeController::changed, this, &KeepAwakeTriggerController::changed);
    // The sleep flag is cleared first, since evaluate does nothing while it is set. Seeding all
    // rules then keeps conditions that are already met from starting sessions the moment
    // keep-awake is switched on.
    connect(&m_awake, &KeepAwakeController::enabledChanged, this, [this] {
        m_isSleeping = false;
        refreshMonitoring(true);
    });
    connect(&m_awake, &KeepAwakeController::allSessionsStopped, this,
            &KeepAwakeTriggerController::handleAllSessionsStopped);
    // Comes last, because the pass it runs relies on the loaded rules and on the connections
    // above.
    refreshMonitoring(true);
}

KeepAwakeTriggerController::~KeepAwakeTriggerController() {
    // Disconnecting first keeps the sessions ended below from calling back into a controller that
    // is being destroyed. The steps are written out rather than left to stopMonitoring, which
    // would also emit signals.
    disconnect(&m_awake, nullptr, this, nullptr);
    cancelBoundary();
    m_monitor->setOnEvent({});
    m_monitor->stop();
    endRuleSessions(std::nullopt);
    releaseKeepAwakeMonitoring();
}

// Returns copies, so a pass can go on with its own list even if the configuration changes while it
// runs.
QList<KeepAwakeRule> KeepAwakeTriggerController::enabledRules() const {
    QList<KeepAwakeRule> rules;
    for (const KeepAwakeRule& rule : m_configuration.rules) {
        if (rule.isEnabled)
            rules.append(rule);
    }
    return rules;
}

// Brings the monitor in line with the enabled rules, then runs a pass. It can be called
// repeatedly: with the same needs the running monitor is not started again, and only the pass
// takes place.
void KeepAwakeTriggerController::refreshMonitoring(bool seedAll, const QSet<QUuid>& seeds) {
    const QList<KeepAwakeRule> enabled = enabledRules();
    if (!m_awake.isEnabled() || m_hasLoadFailure || m_configuration.isPaused || enabled.isEmpty()) {
        stopMonitoring();
        return;
    }
    // Collects what the rules together need to observe. Application and display watching can be
    // asked for by a trigger of that type or by a predicate within system conditions, hence the
    // two steps.
    std::set<AwakePredicateKind> kinds;
    bool readsApplications = false;
    bool readsDisplays = false;
    for (const KeepAwakeRule& rule : enabled) {
        if (const auto* conditions = std::get_if<AwakeSystemConditions>(&rule.trigger.value)) {
            for (const AwakePredicate& predicate : conditions->predicates)
                kinds.insert(predicate.kind);
        }
        readsApplications |= std::holds_alternative<KeepAwakeTrigger::Application>(rule.trigger.value);
        readsDisplays |= std::holds_alternative<KeepAwakeTrigger::ExternalDisplayAndPower>(rule.trigger.value);
    }
    using K = AwakePredicateKind;
    readsApplications |= kinds.contains(K::frontmostApplication) || kinds.contains(K::runningApplication);
    readsDisplays |= kinds.contains(K::externalDisplay) || kinds.contains(K::displayMirroring);
    if (m_monitor->kinds() != kinds)
        m_monitor->setKinds(kinds);
    const bool unchanged = m_isMonitoring && readsApplications == m_watchApplications &&
                           readsDisplays == m_watchDisplays && kinds == m_watchedKinds;
    if (!unchanged) {
        // The keep-awake controller is asked first; if it refuses, the trigger monitor is not
        // started at all.
        if (!m_awake.setRulesRequireMonitoring(true) || !m_monitor->start(readsApplications, readsDisplays)) {
            // The order matters: stopMonitoring clears the monitoring error, so the new text has
            // to be set after it.
            stopMonitoring();
            setMonitoringError(QStringLiteral("Automatic monitoring could not start. Try Again."));
            return;
        }
        m_watchApplications = readsApplications;
        m_watchDisplays = readsDisplays;
        m_watchedKinds = kinds;
        // Must be set before the pass below, which returns at once while monitoring is off.
        setIsMonitoring(true);
    }
    setMonitoringError(std::nullopt);
    QSet<QUuid> enabledIDs;
    for (const KeepAwakeRule& rule : enabled)
        enabledIDs.insert(rule.id);
    // Forgets pending seeds of rules that are no longer enabled. Such a rule is seeded later only
    // if a caller asks for it again.
    m_pendingSeedRules.intersect(enabledIDs);
    evaluate(seedAll, seeds);
}

// Shuts everything down but keeps the configuration and m_runs, so consumed occurrences are
// remembered when monitoring starts again. The generation is raised first to make a running pass
// stop. Monitoring is marked off before the sessions end, so a pass requested by their ending
// returns immediately.
void KeepAwakeTriggerController::stopMonitoring() {
    ++m_mutationGeneration;
    cancelBoundary();
    m_monitor->stop();
    setIsMonitoring(false);
    m_isSleeping = false;
    setMonitoringError(std::nullopt);
    m_pendingSeedRules.clear();
    m_watchedKinds.clear();
    endRuleSessions(std::nullopt);
    releaseKeepAwakeMonitoring();
}

void KeepAwakeTriggerController::releaseKeepAwakeMonitoring() {
    // With false the keep-awake controller also stops its environment monitor once no session is left.
    m_awake.setRulesRequireMonitoring(false);
}

// Sessions without an origin were not started by a rule and are left running. The ids are gathered
// first because ending a session changes the list being walked.
void KeepAwakeTriggerController::endRuleSessions(const std::optional<QUuid>& ruleID) {
    QList<QUuid> ids;
    for (const KeepAwakeSession& session : m_awake.sessions()) {
        if (session.origin && (!ruleID || session.origin->ruleID == *ruleID))
            ids.append(session.id);
    }
    for (const QUuid& id : ids)
        m_awake.endSession(id);
}

void KeepAwakeTriggerController::evaluate(bool seedAll, const QSet<QUuid>& seeds) {
    if (!m_isMonitoring || m_isSleeping || m_isEvaluating)
        return;
    m_isEvaluating = true;
    const quint64 generation = m_mutationGeneration;
    // Context, environment, time and zone are read once, so all rules in this pass are judged
    // against the same moment.
    const KeepAwakeTriggerContext context = m_monitor->context();
    const KeepAwakeEnvironment environment = m_awake.readEnvironment();
    const QDateTime now = m_now();
    const QTimeZone zone = m_calendar();
    const std::optional<bool> externalPower = environment.battery.isExternalPower;
    const QList<KeepAwakeRule> rules = enabledRules();
    // Seeds go into a member set instead of staying local, so that a rule which cannot be judged
    // in this pass is still seeded in a later one.
    if (seedAll) {
        for (const KeepAwakeRule& rule : rules)
            m_pendingSeedRules.insert(rule.id);
    }
    m_pendingSeedRules.unite(seeds);

    for (const KeepAwakeRule& rule : rules) {
        // Ending or starting a session for the previous rule may have stopped monitoring or all
        // sessions, which makes this snapshot outdated.
        if (m_mutationGeneration != generation)
            break;
        // A working copy: changes count only once setRunState stores them.
        KeepAwakeRuleRunState state = m_runs.value(rule.id);
        const auto sessionOfRule = [&]() -> std::optional<QUuid> {
            for (const KeepAwakeSession& session : m_awake.sessions()) {
                if (session.origin && session.origin->ruleID == rule.id)
                    return session.id;
            }
            return std::nullopt;
        };
        const std::optional<QUuid> session = sessionOfRule();
        // An unverifiable condition ends the session, but state.consumed and a pending seed both
        // stay. The rule therefore does not look as if its condition had ended and begun anew.
        if (conditionsUndetermined(rule, context, externalPower, now, zone)) {
            if (session)
                m_awake.endSession(*session, QStringLiteral("The automatic condition could not be verified."));
            state.outcome = QStringLiteral("Waiting for condition measurements or permission");
            setRunState(state, rule.id);
            continue;
        }
        // Taken out only here, after the condition proved measurable, so each seed is used up by
        // one real judgement.
        const bool seeded = m_pendingSeedRules.remove(rule.id);
        const auto match = rule.trigger.match(context, externalPower, now, zone, state.consumed);
        if (!match) {
            if (session)
                m_awake.endSession(*session, QStringLiteral("The automatic rule's condition is no longer met."));
            // Forgetting the occurrence lets the condition start a session when it is met again.
            // The latest scheduled day is kept.
            state.consumed.reset();
            state.outcome = waitingForCondition;
            setRunState(state, rule.id);
            continue;
        }
        // A trigger can pass straight from one occurrence to the next without a gap. The old
        // session is ended so that it does not run on under the new occurrence.
        if (session && (!state.consumed || *state.consumed != match->occurrence))
            m_awake.endSession(*session, QStringLiteral("The automatic rule's previous occurrence ended."));
        if (m_mutationGeneration != generation)
            break;
        // Marks the present occurrence as used without starting anything. A session already
        // running for this same occurrence is not ended, so it lives on through a wake from sleep,
        // for example.
        if (seeded) {
            state.consumed = match->occurrence;
            recordScheduleDay(state, match->occurrence);
            state.outcome = QStringLiteral("Waiting for next occurrence");
            setRunState(state, rule.id);
            continue;
        }
        if (state.hasConsumed(match->occurrence))
            continue;
        // Consumed before the safety check and the start, so a refusal or a failure uses up the
        // occurrence too and is not retried on every following event.
        state.consumed = match->occurrence;
        recordScheduleDay(state, match->occurrence);
        if (const auto reason = environment.safetyMessage(m_awake.preferences())) {
            state.outcome = *reason + QStringLiteral(" Waiting for the next occurrence.");
            setRunState(state, rule.id);
            continue;
        }
        state.outcome = QStringLiteral("Session started");
        // Stored before startSession, so whatever reacts to the new session already finds the
        // occurrence consumed.
        setRunState(state, rule.id);
        // The shorter of the rule's limit and the time left in the occurrence wins. With a maximum
        // of 120 minutes the limit is 7200 seconds; if the occurrence ends in 45 minutes, the
        // session gets 2700.
        double seconds = double(rule.maximumMinutes) * 60;
        if (match->endsAt)
            seconds = std::min(seconds, double(now.msecsTo(*match->endsAt)) / 1000.0);
        const auto started = m_awake.startSession(KeepAwakeLength::duration(seconds),
                                                  KeepAwakeRuleOrigin{rule.id, rule.name, rule.trigger.summary()},
                                                  rule.keepDisplayAwake, std::nullopt, false);
        // Leaving here keeps the local copy from overwriting a run state that
        // handleAllSessionsStopped may have stored meanwhile.
        if (m_mutationGeneration != generation)
            break;
        if (!started) {
            state.outcome = m_awake.message().value_or(QStringLiteral("The session could not start.")) +
                            QStringLiteral(" Turn this rule off and on to try again.");
            setRunState(state, rule.id);
        }
    }
    // Reached after an early break as well, so the flag cannot stay set and block later passes. If
    // monitoring has stopped, the call below only cancels.
    m_isEvaluating = false;
    scheduleNextBoundary();
}

// An unchanged state emits nothing, so frequent passes do not make listeners redraw for no reason.
void KeepAwakeTriggerController::setRunState(const KeepAwakeRuleRunState& state, const QUuid& ruleID) {
    const auto existing = m_runs.constFind(ruleID);
    if (existing != m_runs.constEnd() && *existing == state)
        return;
    m_runs.insert(ruleID, state);
    emit runsChanged();
    emit changed();
}

void KeepAwakeTriggerController::removeRunState(const QUuid& ruleID) {
    if (m_runs.remove(ruleID)) {
        emit runsChanged();
        emit changed();
    }
}

// Raising the number disarms a callback that is already on its way, which dropping the handle
// alone might not do.
void KeepAwakeTriggerController::cancelBoundary() {
    ++m_boundaryGeneration;
    m_boundaryTask.reset();
}

// Finds the nearest start or end among the enabled rules' schedules and waits for that one only;
// the pass it triggers looks for the next.
void KeepAwakeTriggerController::scheduleNextBoundary() {
    cancelBoundary();
    if (!m_clock || !m_isMonitoring || m_isSleeping)
        return;
    const QDateTime now = m_now();
    const QTimeZone zone = m_calendar();
    std::optional<QDateTime> boundary;
    for (const KeepAwakeRule& rule : enabledRules()) {
        const KeepAwakeSchedule* schedule = scheduleOf(rule.trigger);
        if (!schedule)
            continue;
        for (const auto& [start, end] : schedule->occurrences(now, zone)) {
            for (const QDateTime& edge : {start, end}) {
                // Strictly later than now: at exactly 09:00, a schedule from 09:00 to 17:00 gives
                // 17:00, so the wake-up does not set itself again for the edge just reached.
                if (edge > now && (!boundary || edge < *boundary))
                    boundary = edge;
            }
        }
    }
    if (!boundary)
        return;
    const auto wait = std::chrono::milliseconds(std::max<qint64>(0, now.msecsTo(*boundary)));
    // Read after cancelBoundary raised it, so this wake-up carries the current number until the
    // next cancel.
    const quint64 generation = m_boundaryGeneration;
    QPointer<KeepAwakeTriggerController> self(this);
    m_boundaryTask = m_clock->wakeAt(m_clock->continuousNow() + wait, [self, generation] {
        if (!self || self->m_boundaryGeneration != generation)
            return;
        // This wake-up is firing now: it goes on the next turn of the event loop, not from inside its
        // own delivery (the pass schedules the next boundary).
        QMetaObject::invokeMethod(self, [firing = std::exchange(self->m_boundaryTask, nullptr)] {},
                                  Qt::QueuedConnection);
        self->evaluate(false);
    });
}

void KeepAwakeTriggerController::handleKeepAwakeEvent(platform::PowerEvent event) {
    switch (event) {
    case platform::PowerEvent::conditionsChanged:
        evaluate(false);
        break;
    case platform::PowerEvent::clockChanged:
        if (m_isMonitoring) {
            // A changed clock makes the end times computed earlier unreliable, so automatic
            // sessions end and the rules are seeded afresh.
            endRuleSessions(std::nullopt);
            evaluate(true);
        }
        break;
    case platform::PowerEvent::sleep:
        // Only active monitoring can be asleep. Passes are held back until wake, and the pass made
        // there sets a new boundary in place of the one cancelled here.
        m_isSleeping = m_isMonitoring;
        cancelBoundary();
        m_monitor->setSuspended(true);
        emit changed();
        break;
    case platform::PowerEvent::wake:
        // Cleared before evaluate, which would otherwise return without doing anything.
        m_isSleeping = false;
        m_monitor->setSuspended(false);
        evaluate(true);
        emit changed();
        break;
    case platform::PowerEvent::quit:
        stopMonitoring();
        break;
    }
}

void KeepAwakeTriggerController::handleMonitorEvent(KeepAwakeTriggerMonitorEvent event) {
    if (event == KeepAwakeTriggerMonitorEvent::changed) {
        evaluate(false);
    } else if (m_isMonitoring) {
        // Any event other than a plain change is handled like a clock change: automatic sessions
        // end, and conditions already met do not restart them.
        endRuleSessions(std::nullopt);
        evaluate(true);
    }
}

// Consumes whatever is matching right now, so the next pass does not bring back what was just
// stopped. The generation is raised even when monitoring is off, before the early return.
void KeepAwakeTriggerController::handleAllSessionsStopped() {
    ++m_mutationGeneration;
    if (!m_isMonitoring)
        return;
    const KeepAwakeTriggerContext context = m_monitor->context();
    const std::optional<bool> externalPower = m_awake.readEnvironment().battery.isExternalPower;
    const QDateTime now = m_now();
    const QTimeZone zone = m_calendar();
    for (const KeepAwakeRule& rule : enabledRules()) {
        // What cannot be judged now is seeded for later: if the condition turns out to be met once
        // it can be measured, that occurrence is consumed without a session.
        if (conditionsUndetermined(rule, context, externalPower, now, zone))
            m_pendingSeedRules.insert(rule.id);
        KeepAwakeRuleRunState state = m_runs.value(rule.id);
        const auto match = rule.trigger.match(context, externalPower, now, zone, state.consumed);
        if (!match)
            continue;
        state.consumed = match->occurrence;
        recordScheduleDay(state, match->occurrence);
        state.outcome = QStringLiteral("Stopped \u00B7 waiting for next occurrence");
        setRunState(state, rule.id);
    }
}

void KeepAwakeTriggerController::setMessage(const std::optional<QString>& message) {
    if (m_message == message)
        return;
    // Assigned before the signals, so a slot that reads the message sees the new text. The two
    // setters below work the same way.
    m_message = message;
    emit messageChanged();
    emit changed();
}

void KeepAwakeTriggerController::setMonitoringError(const std::optional<QString>& error) {
    if (m_monitoringError == error)
        return;
    m_monitoringError = error;
    emit monitoringErrorChanged();
    emit changed();
}

void KeepAwakeTriggerController::setIsMonitoring(bool monitoring) {
    if (m_isMonitoring == monitoring)
        return;
    m_isMonitoring = monitoring;
    emit isMonitoringChanged();
    emit changed();
}

} // namespace talvorn
