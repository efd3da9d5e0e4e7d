// The rule controller's configuration operations and status texts: validate, save first, publish
// only after the save succeeded; unreadable saved rules are never overwritten except by a reset.
#include "TALVORN/power/rules/KeepAwakeTriggerController.h"

#include "TALVORN/power/keepawake/GraphemeText.h"
#include "TALVORN/power/keepawake/KeepAwakeController.h"

#include <algorithm>

namespace talvorn {

// Runs in a fixed order: the store is written first, and m_configuration and the signals follow
// only if that worked. Callers depend on the result, since on false the old configuration is still
// in force and they must return before ending sessions or dropping run state. After a load failure
// it returns false without setting a message. Success clears the message, so a caller with its own
// text has to set it afterwards.
bool KeepAwakeTriggerController::persist(const KeepAwakeRuleConfiguration& configuration) {
    if (m_hasLoadFailure)
        return false;
    if (!m_store.saveKeepAwakeRules(configuration)) {
        setMessage(QStringLiteral("The rule settings could not be saved. Check the fields and try again."));
        return false;
    }
    m_configuration = configuration;
    emit configurationChanged();
    setMessage(std::nullopt);
    emit changed();
    return true;
}

bool KeepAwakeTriggerController::saveRule(KeepAwakeRule rule) {
    if (m_hasLoadFailure)
        return false;
    rule.name = rule.name.trimmed();
    // Measured after trimming, so a name made only of spaces has length 0 and is refused. The
    // trimmed form is also what gets saved.
    const int nameLength = graphemetext::length(rule.name, nameLimit + 1);
    if (nameLength < 1 || nameLength > nameLimit) {
        setMessage(QStringLiteral("Enter a rule name of up to 80 characters."));
        return false;
    }
    if (rule.maximumMinutes < 1 || rule.maximumMinutes > longestMinutes) {
        setMessage(QStringLiteral("Choose a maximum length between 1 minute and 7 days."));
        return false;
    }
    if (const auto problem = rule.trigger.validationMessage()) {
        setMessage(*problem);
        return false;
    }
    // The change is made on a copy, so a refused rule or a failed save leaves m_configuration as
    // it was.
    KeepAwakeRuleConfiguration next = m_configuration;
    const auto existing = std::find_if(next.rules.begin(), next.rules.end(),
                                       [&rule](const KeepAwakeRule& other) { return other.id == rule.id; });
    const bool edited = existing != next.rules.end();
    // A known id is replaced in place, which keeps its position and works even when the list is
    // full. Only a new id has to pass canAddRule.
    if (edited) {
        *existing = rule;
    } else if (canAddRule()) {
        next.rules.append(rule);
    } else {
        setMessage(QStringLiteral("Up to 32 automatic rules can be saved."));
        return false;
    }
    if (!persist(next))
        return false;
    // Reached only once the new version is saved. What the old version started is ended and its
    // run state forgotten. The id goes to refreshMonitoring only for an edit; a new rule passes an
    // empty set.
    endRuleSessions(rule.id);
    removeRunState(rule.id);
    refreshMonitoring(false, edited ? QSet<QUuid>{rule.id} : QSet<QUuid>{});
    return true;
}

void KeepAwakeTriggerController::setRuleEnabled(const QUuid& id, bool enabled) {
    KeepAwakeRuleConfiguration next = m_configuration;
    const auto rule = std::find_if(next.rules.begin(), next.rules.end(),
                                   [&id](const KeepAwakeRule& other) { return other.id == id; });
    // An unknown id or an unchanged state stops here, so a repeated toggle neither saves nor ends
    // the rule's running session.
    if (rule == next.rules.end() || rule->isEnabled == enabled)
        return;
    rule->isEnabled = enabled;
    if (!persist(next))
        return;
    endRuleSessions(id);
    removeRunState(id);
    refreshMonitoring(false);
}

void KeepAwakeTriggerController::deleteRule(const QUuid& id) {
    KeepAwakeRuleConfiguration next = m_configuration;
    next.rules.removeIf([&id](const KeepAwakeRule& rule) { return rule.id == id; });
    if (!persist(next))
        return;
    endRuleSessions(id);
    removeRunState(id);
    refreshMonitoring(false);
}

void KeepAwakeTriggerController::setPaused(bool paused) {
    if (m_hasLoadFailure || m_configuration.isPaused == paused)
        return;
    KeepAwakeRuleConfiguration next = m_configuration;
    next.isPaused = paused;
    if (persist(next))
        refreshMonitoring(true);
}

bool KeepAwakeTriggerController::importConfiguration(const KeepAwakeRuleConfiguration& configuration) {
    if (!configuration.isValid() || m_hasLoadFailure)
        return false;
    KeepAwakeRuleConfiguration next = configuration;
    // Set whatever the imported flag says, so imported rules stay paused until the user resumes
    // them.
    next.isPaused = true;
    if (!persist(next))
        return false;
    // Run states are keyed by rule id and belong to the replaced rules, so they are dropped
    // together. The signal is sent only if there were any.
    if (!m_runs.isEmpty()) {
        m_runs.clear();
        emit runsChanged();
    }
    refreshMonitoring(true);
    // Has to follow persist, which clears the message when it succeeds.
    setMessage(QStringLiteral("Rules imported and paused. Review them before resuming."));
    return true;
}

// Bypasses persist, which refuses to work after a load failure. This is the way out of that state:
// once the store is reset, clearing the flag lets rules be saved and added again. If the store
// refuses, the configuration, the runs and the flag stay untouched.
void KeepAwakeTriggerController::resetRules() {
    if (!m_store.resetKeepAwakeRules()) {
        setMessage(QStringLiteral("The rules could not be reset. Try again."));
        return;
    }
    m_configuration = KeepAwakeRuleConfiguration{};
    emit configurationChanged();
    if (!m_runs.isEmpty()) {
        m_runs.clear();
        emit runsChanged();
    }
    if (m_hasLoadFailure) {
        m_hasLoadFailure = false;
        emit hasLoadFailureChanged();
    }
    setMessage(QStringLiteral("Rules were reset. A recovery copy of the previous settings was kept."));
    refreshMonitoring(true);
}

bool KeepAwakeTriggerController::canAddRule() const {
    return !m_hasLoadFailure && m_configuration.rules.size() < KeepAwakeRuleConfiguration::mostRules;
}

int KeepAwakeTriggerController::enabledRuleCount() const {
    return int(std::count_if(m_configuration.rules.begin(), m_configuration.rules.end(),
                             [](const KeepAwakeRule& rule) { return rule.isEnabled; }));
}

// The first check that applies wins, so the order is the precedence: a disabled rule reads "Off"
// even while the rules are paused, and a monitoring error hides an active session.
QString KeepAwakeTriggerController::statusText(const KeepAwakeRule& rule) const {
    if (!rule.isEnabled)
        return QStringLiteral("Off");
    if (!m_awake.isEnabled())
        return QStringLiteral("Keep Awake is disabled");
    if (m_configuration.isPaused)
        return QStringLiteral("Automatic rules paused");
    if (m_monitoringError)
        return *m_monitoringError;
    if (m_isSleeping)
        return QStringLiteral("Waiting for your computer to wake");
    const auto& sessions = m_awake.sessions();
    if (std::any_of(sessions.begin(), sessions.end(), [&rule](const KeepAwakeSession& session) {
            return session.origin && session.origin->ruleID == rule.id;
        }))
        return QStringLiteral("Session active");
    const auto run = m_runs.constFind(rule.id);
    if (run == m_runs.constEnd())
        return QStringLiteral("Waiting for condition");
    // No session of this rule exists at this point, so a recorded start means that session has
    // ended. The outcome is matched by its text, so this literal must stay equal to the one stored
    // in the run. Other outcomes are shown as they are.
    if (run->outcome == QStringLiteral("Session started"))
        return QStringLiteral("Finished \u00B7 waiting for next occurrence");
    return run->outcome;
}

} // namespace talvorn
