#pragma once

#include "TALVORN/power/awakerules/KeepAwakeRuleConfiguration.h"
#include "TALVORN/power/awakerules/KeepAwakeRuleRunState.h"
#include "TALVORN/power/awakerules/KeepAwakeRuleStore.h"
#include "TALVORN/power/rules/KeepAwakeTriggerMonitorEvent.h"
#include "platform/power/PowerEvent.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimeZone>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace talvorn {

class KeepAwakeController;
class KeepAwakeTriggerMonitoring;

namespace platform {
class ContinuousClock;
} // namespace platform

// Runs the automatic keep-awake rules: owns the saved rule set, fits the trigger monitor to the
// enabled rules, and in evaluation passes matches every enabled rule against one snapshot of the
// system, starting and ending automatic sessions through the keep-awake controller. One occurrence of
// a trigger starts at most one session: it is consumed when its session starts (or when the rule is
// seeded at launch, wake, resume, a clock change or an edit) and never starts another, even after the
// user ended that session.
//
// Main thread only. A pass that is asked for during a pass is dropped; a pass notices through the
// mutation generation that monitoring stopped or all sessions were stopped meanwhile, and a boundary
// wake-up that was superseded does nothing.
class KeepAwakeTriggerController final : public QObject {
    Q_OBJECT

public:
    static constexpr int nameLimit = 80;
    static constexpr qint64 longestMinutes = 10'080;

    struct Dependencies {
        // Both must outlive the controller.
        KeepAwakeController& awake;
        KeepAwakeRuleStore store;
        std::unique_ptr<KeepAwakeTriggerMonitoring> monitor;
        // The current date; QDateTime::currentDateTime when absent.
        std::function<QDateTime()> now;
        // The current time zone, asked anew for every pass; the system's when absent.
        std::function<QTimeZone()> calendar;
        // Waits for the next schedule boundary on a clock that counts time asleep; no boundary
        // wake-ups when null.
        platform::ContinuousClock* clock = nullptr;
    };

    explicit KeepAwakeTriggerController(Dependencies dependencies, QObject* parent = nullptr);
    ~KeepAwakeTriggerController() override;

    // Published state.
    const KeepAwakeRuleConfiguration& configuration() const { return m_configuration; }
    const std::optional<QString>& message() const { return m_message; }
    bool hasLoadFailure() const { return m_hasLoadFailure; }
    const std::optional<QString>& monitoringError() const { return m_monitoringError; }
    const QHash<QUuid, KeepAwakeRuleRunState>& runs() const { return m_runs; }
    bool isMonitoring() const { return m_isMonitoring; }
    bool isSleeping() const { return m_isSleeping; }
    KeepAwakeTriggerMonitoring& monitor() const { return *m_monitor; }

    // Monitoring and passes.
    void refreshMonitoring(bool seedAll, const QSet<QUuid>& seeds = {});
    void evaluate(bool seedAll, const QSet<QUuid>& seeds = {});
    void stopMonitoring();
    // None ends every automatic session.
    void endRuleSessions(const std::optional<QUuid>& ruleID);
    void handleKeepAwakeEvent(platform::PowerEvent event);
    void handleMonitorEvent(KeepAwakeTriggerMonitorEvent event);
    void handleAllSessionsStopped();

    // Configuration. Every change is saved first and published only when saving succeeded.
    bool saveRule(KeepAwakeRule rule);
    void setRuleEnabled(const QUuid& id, bool enabled);
    void deleteRule(const QUuid& id);
    void setPaused(bool paused);
    // Always stored paused.
    bool importConfiguration(const KeepAwakeRuleConfiguration& configuration);
    void resetRules();
    bool canAddRule() const;
    int enabledRuleCount() const;
    // The one-line state the rule list shows.
    QString statusText(const KeepAwakeRule& rule) const;

signals:
    void configurationChanged();
    void messageChanged();
    void hasLoadFailureChanged();
    void monitoringErrorChanged();
    void runsChanged();
    void isMonitoringChanged();
    // Anything the status texts read may have changed (the keep-awake controller's sessions too).
    void changed();

private:
    bool persist(const KeepAwakeRuleConfiguration& configuration);
    void setRunState(const KeepAwakeRuleRunState& state, const QUuid& ruleID);
    void removeRunState(const QUuid& ruleID);
    void scheduleNextBoundary();
    void cancelBoundary();
    void releaseKeepAwakeMonitoring();
    QList<KeepAwakeRule> enabledRules() const;
    void setMessage(const std::optional<QString>& message);
    void setMonitoringError(const std::optional<QString>& error);
    void setIsMonitoring(bool monitoring);

    KeepAwakeController& m_awake;
    KeepAwakeRuleStore m_store;
    std::unique_ptr<KeepAwakeTriggerMonitoring> m_monitor;
    std::function<QDateTime()> m_now;
    std::function<QTimeZone()> m_calendar;
    platform::ContinuousClock* m_clock;

    KeepAwakeRuleConfiguration m_configuration;
    std::optional<QString> m_message;
    bool m_hasLoadFailure = false;
    std::optional<QString> m_monitoringError;
    QHash<QUuid, KeepAwakeRuleRunState> m_runs;
    bool m_isMonitoring = false;
    bool m_watchApplications = false;
    bool m_watchDisplays = false;
    bool m_isSleeping = false;
    bool m_isEvaluating = false;
    QSet<QUuid> m_pendingSeedRules;
    std::set<AwakePredicateKind> m_watchedKinds;
    // Renewed when monitoring stops and when all sessions were stopped; a running pass stops when it
    // sees a new value.
    quint64 m_mutationGeneration = 0;
    // Renewed whenever the boundary wake-up is cancelled.
    quint64 m_boundaryGeneration = 0;
    std::shared_ptr<void> m_boundaryTask;
};

} // namespace talvorn
