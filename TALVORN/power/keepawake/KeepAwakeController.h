#pragma once

#include "TALVORN/shortcuts/GlobalHotKeyRegistrationState.h"
#include "TALVORN/shortcuts/GlobalShortcutRegistering.h"
#include "TALVORN/power/keepawake/AwakeTaskError.h"
#include "TALVORN/power/keepawake/AwakeTaskOutcome.h"
#include "TALVORN/power/keepawake/KeepAwakeCondition.h"
#include "TALVORN/power/keepawake/KeepAwakeEnvironment.h"
#include "TALVORN/power/keepawake/KeepAwakeLength.h"
#include "TALVORN/power/keepawake/KeepAwakeManaging.h"
#include "TALVORN/power/keepawake/KeepAwakePreferences.h"
#include "TALVORN/power/keepawake/KeepAwakeRuleOrigin.h"
#include "TALVORN/power/keepawake/KeepAwakeSession.h"
#include "TALVORN/power/keepawake/KeepAwakeSessionKind.h"
#include "TALVORN/power/keepawake/KeepAwakeSettings.h"
#include "TALVORN/power/keepawake/KeepAwakeWatchFailure.h"
#include "TALVORN/power/keepawake/PendingKeepAwakeSession.h"
#include "TALVORN/vocabulary/KeepAwakeSessions.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QUuid>
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn {

class KeepAwakeConditionWatching;
class KeepAwakeTask;
struct KeepAwakeSessionResources;

namespace platform {
struct Power;
class RunningApplications;
} // namespace platform

// The one way into keep-awake sessions: it owns the sessions, starts, ends and changes them, holds one
// power activity for all of them, watches the power, thermal, clock and sleep events while anything
// needs them, and publishes its state. Every other subsystem acts through it and follows its signals.
//
// Main thread only, without locks; the work it waits for (a watcher's start, a condition's end, the
// next expiry) comes back on the main thread, re-checks that its session is still there and does
// nothing once cancelled. Every change of published state ends with onStateChanged and then
// `changed`. Its sessions are lent to the tools that keep the computer awake for their own work.
class KeepAwakeController final : public KeepAwakeSessions {
    Q_OBJECT

public:
    static constexpr int sessionLimit = 32;
    static constexpr int nameLimit = 120;
    static constexpr double longestSeconds = 604'800;
    static inline const QString toggleAction = QStringLiteral("toggle");
    static inline const QString endAllAction = QStringLiteral("endAll");

    struct Dependencies {
        KeepAwakeSettings settings;
        // Must outlive the controller.
        platform::Power& power;
        // The "AWAK" registry of the two global shortcuts.
        std::unique_ptr<GlobalShortcutRegistering> shortcutRegistry;
        // A KeepAwakeService over power.keepAwake when absent.
        std::unique_ptr<KeepAwakeManaging> service;
        // Running applications for application conditions; may be null (no application is then found).
        platform::RunningApplications* runningApplications = nullptr;
        // A KeepAwakeConditionWatcher over `power` when absent.
        std::function<std::unique_ptr<KeepAwakeConditionWatching>()> makeConditionWatcher;
        // Reads power.source when absent.
        std::function<KeepAwakeEnvironment()> environment;
    };

    explicit KeepAwakeController(Dependencies dependencies, QObject* parent = nullptr);
    ~KeepAwakeController() override;

    KeepAwakeController(const KeepAwakeController&) = delete;
    KeepAwakeController& operator=(const KeepAwakeController&) = delete;

    // Published state.
    const QList<KeepAwakeSession>& sessions() const { return m_sessions; }
    const QList<PendingKeepAwakeSession>& pendingSessions() const { return m_pendingSessions; }
    const KeepAwakePreferences& preferences() const { return m_preferences; }
    const std::optional<QString>& message() const override { return m_message; }
    // A views' own change of the message (a dismissed banner); sends `changed`.
    void setMessage(const std::optional<QString>& message);
    bool hasFailure() const { return m_hasFailure; }
    // The wall clock the sessions are timed by: every view that shows a remaining time reads it here.
    QDateTime now() const;
    bool isEnabled() const override { return m_isEnabled; }
    const std::optional<KeepAwakeSessionKind>& requestedSessionKind() const { return m_requestedSessionKind; }
    void setRequestedSessionKind(const std::optional<KeepAwakeSessionKind>& kind);
    const QMap<QString, GlobalHotKeyRegistrationState>& shortcutStates() const { return m_shortcutStates; }
    bool isMonitoring() const { return m_isMonitoring; }
    bool rulesRequireMonitoring() const { return m_rulesRequireMonitoring; }
    const std::optional<bool>& assertionDisplayMode() const { return m_assertionDisplayMode; }
    qint64 nextNumber() const { return m_nextNumber; }

    // Set by the application model.
    std::function<void()> onStateChanged;
    std::function<void()> onShortcutConfigurationChanged;

    // Sessions.
    void setEnabled(bool enabled);
    // The new session's id, or none when it did not start (the reason is in `message`). No display
    // flag means the preference's.
    std::optional<QUuid> startSession(const KeepAwakeLength& length, const std::optional<KeepAwakeRuleOrigin>& origin = {},
                                      std::optional<bool> keepDisplayAwake = {},
                                      const std::optional<QString>& name = {}, bool isTaskSession = false);
    std::optional<QUuid> startTimedSession(double seconds, bool keepDisplayAwake, const std::optional<QString>& name = {},
                                           bool isTaskSession = false) override;
    QList<Active> activeSessions() const override;
    // True when the session waits for its condition; false when it was refused.
    bool startConditionalSession(const KeepAwakeCondition& condition, const std::optional<QString>& name,
                                 double maximumDuration);
    void toggleSession();
    void endSession(const QUuid& id, const std::optional<QString>& message = {}) override;
    void endAllSessions(const std::optional<QString>& message = {}) override;
    void cancelPending(const QUuid& id);
    void changeSessionTime(const QUuid& id, double seconds);
    // False only when the monitor had to start and could not.
    bool setRulesRequireMonitoring(bool required);
    // For the rule controller: records that rules no longer need the monitor, without touching it.
    void clearRulesRequireMonitoring() { m_rulesRequireMonitoring = false; }
    bool canStartSession() const override;
    bool canToggleSession() const;
    bool hasAnySession() const;
    QString activeSessionsText() const;
    void reportFailure(const QString& text);
    // Stops the monitor when no session is active or pending and Keep Awake is off or the rules do not
    // need it.
    void stopMonitoringIfIdle();

    static std::optional<QString> normalizedName(const std::optional<QString>& name);
    static QString trackingFailureMessage(const KeepAwakeWatchFailure& failure);

    // Expiry, sleep and safety.
    double remainingSeconds(const KeepAwakeSession& session) const;
    void scheduleExpiration();
    void enforceLimits();
    void handleEnvironmentEvent(KeepAwakeEnvironmentEvent event);
    KeepAwakeEnvironment readEnvironment() const;

    // Preferences, display, names and shortcuts.
    void setAllowsDisplaySleep(bool allows);
    void setLowBatteryPercentage(int percentage);
    void setLidClosed(bool lidClosed);
    enum class PreferenceFlag { keepDisplayAwake, stopOnBattery, stopAtLowBattery };
    void setPreferenceFlag(PreferenceFlag flag, bool value);
    enum class ShortcutSlot { toggle, endAll };
    void setShortcut(ShortcutSlot slot, const std::optional<KeyboardShortcut>& shortcut);
    void updatePreferences(const std::function<void(KeepAwakePreferences&)>& change);
    void setKeepsDisplayAwake(bool keepsDisplayAwake, const QUuid& id);
    bool keepsDisplayAwake() const;
    void renameSession(const QUuid& id, const QString& name);
    void applyShortcuts();
    void setShortcutContext(bool recording, const QSet<QString>& conflicts);
    void performShortcut(const QString& action);

    // Task actions: the new session's id in upper-case text, or why not.
    std::expected<QString, AwakeTaskError> startTaskSession(const QString& name, qint64 minutes, bool display);
    std::expected<void, AwakeTaskError> finishTaskSession(const QString& identifier, AwakeTaskOutcome outcome);

signals:
    void shortcutStatesChanged();

private:
    bool validateStart(const KeepAwakeLength& length);
    bool ensureMonitoring();
    void notifyChanged();
    bool activateSession(const QUuid& id, qint64 number, const KeepAwakeLength& length, bool keepDisplayAwake,
                         const std::optional<KeepAwakeCondition>& condition,
                         const std::optional<KeepAwakeRuleOrigin>& origin, const std::optional<QString>& name,
                         bool isTaskSession);
    // Fails with the system's own sentence for why the activity could not be taken.
    std::expected<void, platform::PlatformError> applyPowerActivity(const QList<KeepAwakeSession>& proposed);
    void endSessions(const QSet<QUuid>& ids, const std::optional<QString>& message);
    void runStartTask(const QUuid& id, const std::shared_ptr<KeepAwakeTask>& task);
    void watchConditionEnd(const QUuid& id);
    void expirationFired(const QUuid& generation);
    void applyPreferenceChange(const std::function<void(KeepAwakePreferences&)>& change);
    qsizetype indexOfSession(const QUuid& id) const;
    qsizetype indexOfPending(const QUuid& id) const;
    std::chrono::nanoseconds continuousNow() const;

    platform::Power& m_power;
    KeepAwakeSettings m_settings;
    std::unique_ptr<KeepAwakeManaging> m_service;
    std::unique_ptr<GlobalShortcutRegistering> m_shortcutRegistry;
    std::function<std::unique_ptr<KeepAwakeConditionWatching>()> m_makeConditionWatcher;
    std::function<KeepAwakeEnvironment()> m_environment;

    QList<KeepAwakeSession> m_sessions;
    QList<PendingKeepAwakeSession> m_pendingSessions;
    KeepAwakePreferences m_preferences;
    std::optional<QString> m_message;
    bool m_hasFailure = false;
    bool m_isEnabled = false;
    std::optional<KeepAwakeSessionKind> m_requestedSessionKind;
    QMap<QString, GlobalHotKeyRegistrationState> m_shortcutStates;
    std::optional<QUuid> m_shortcutSessionID;
    bool m_isRecordingShortcut = false;
    QSet<QString> m_shortcutConflicts;
    QHash<QUuid, std::shared_ptr<KeepAwakeSessionResources>> m_resources;
    qint64 m_nextNumber = 1;
    bool m_isMonitoring = false;
    bool m_rulesRequireMonitoring = false;
    std::optional<bool> m_assertionDisplayMode;
    // The one wake-up of the nearest timed end; destroying it cancels it.
    std::shared_ptr<void> m_expirationTask;
    QUuid m_generation;
};

} // namespace talvorn
