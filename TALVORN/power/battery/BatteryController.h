#pragma once

#include "TALVORN/vocabulary/MonitoringState.h"
#include "TALVORN/power/battery/BatteryAlertEngine.h"
#include "TALVORN/power/battery/BatteryHistoryPoint.h"
#include "TALVORN/power/battery/BatteryPreferences.h"
#include "TALVORN/vocabulary/StatisticsAlertEvent.h"
#include "TALVORN/vocabulary/StatisticsNotificationPermission.h"
#include "platform/power/ContinuousClock.h"
#include "platform/power/PowerEvent.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn {

namespace platform {
class PowerEvents;
class UserProcesses;
} // namespace platform

class BatteryArchiving;
class BatteryHistoryController;
class BatterySampling;
class BatterySettingsStore;
class StatisticsNotificationDelivering;

// The battery module's model: decides when the battery is read (its own sampler 15 seconds after each
// read and on power, clock and wake events, or the statistics sampler's readings), publishes each fresh
// reading, keeps the last hour, records the history, raises alerts and posts them, and notices other
// charge-limiting programs. Reads run off the main thread; a read begun before a new generation (a
// switch, sleep, wake or clock change) is never applied. Main thread.
class BatteryController final : public QObject {
    Q_OBJECT
public:
    static inline const QString deliveryFailedMessage =
        QStringLiteral("An alert could not be delivered. It remains in Recent Alerts.");
    static inline const QString permissionFailedMessage = QStringLiteral("Notification permission could not be checked.");
    static constexpr std::chrono::seconds cadence{15};
    static constexpr qsizetype mostRecentPoints = 901;
    static constexpr qsizetype mostEvents = 50;

    // Process names of charge-limiting tools that would fight over the thresholds.
    static QStringList defaultCompetitorNames();

    // Charge control of the battery module. Set by the application model; until then nothing is
    // passed on.
    struct ChargeControlHooks {
        std::function<void()> disconnect;
        // The reading, whether an external display is connected, and the wall time.
        std::function<void(const BatterySnapshot&, bool, const QDateTime&)> applyBatteryReading;
    };

    struct Dependencies {
        BatterySettingsStore& settings;
        std::shared_ptr<BatterySampling> sampler;
        // Sleep, wake, power and clock events; not owned, may be null.
        platform::PowerEvents* monitor = nullptr;
        // Wall time and the 15-second wait, which counts time asleep.
        platform::ContinuousClock& clock;
        // System uptime in seconds (not counting sleep), for the alerts' repeat gap.
        std::function<double()> uptime;
        // Drops the shared reader's cached reading.
        std::function<void()> invalidateReadings;
        // Null where the desktop has no notification service: alerts are then only listed.
        std::shared_ptr<StatisticsNotificationDelivering> notifications;
        std::shared_ptr<BatteryArchiving> archive;
        bool schedulesAutomatically = true;
        std::function<bool()> externalDisplayConnected;
        // Competitor scan; null scans nothing.
        std::shared_ptr<platform::UserProcesses> processes;
        QStringList competitorNames = defaultCompetitorNames();
    };

    explicit BatteryController(Dependencies dependencies, QObject* parent = nullptr);
    ~BatteryController() override;

    MonitoringState monitoringState() const { return m_monitoringState; }
    const std::optional<BatterySnapshot>& snapshot() const { return m_snapshot; }
    const QList<BatteryHistoryPoint>& recent() const { return m_recent; }
    const QList<StatisticsAlertEvent>& events() const { return m_events; }
    const BatteryPreferences& preferences() const { return m_preferences; }
    bool isEnabled() const { return m_isEnabled; }
    bool isSleeping() const { return m_isSleeping; }
    bool isRefreshing() const { return m_isRefreshing; }
    bool usesStatistics() const { return m_usingStatistics; }
    const QStringList& competingControllers() const { return m_competingControllers; }
    StatisticsNotificationPermission notificationPermission() const { return m_notificationPermission; }
    const std::optional<QString>& notificationError() const { return m_notificationError; }
    bool isCheckingPermission() const { return m_checkingPermission; }
    BatteryHistoryController& history() { return *m_history; }
    const QUuid& segment() const { return m_segment; }
    bool isNextReadScheduled() const { return m_timer != nullptr; }
    qint64 generation() const { return m_generation; }

    void setChargeControl(ChargeControlHooks hooks) { m_charging = std::move(hooks); }
    void setOnMonitoringStateChanged(std::function<void(MonitoringState)> callback) {
        m_onMonitoringStateChanged = std::move(callback);
    }
    void setOnRefreshShared(std::function<void()> callback) { m_onRefreshShared = std::move(callback); }

    void setEnabled(bool enabled, bool usingStatistics);
    void refresh();
    void setStatisticsRefreshing(bool refreshing);
    void applySample(const BatterySnapshot& reading);
    void setPreferences(const BatteryPreferences& preferences);
    void checkPermission(bool request);
    bool hasCurrentTemperature() const;

    // The state rows that depend only on the reading (the module is on and awake, a reading arrived).
    static MonitoringState readingState(const std::optional<BatterySnapshot>& snapshot);

Q_SIGNALS:
    void monitoringStateChanged(talvorn::MonitoringState state);
    void snapshotChanged();
    void recentChanged();
    void eventsChanged();
    void preferencesChanged();
    void enabledChanged(bool enabled);
    void sleepingChanged(bool sleeping);
    void refreshingChanged(bool refreshing);
    void competingControllersChanged();
    void notificationStateChanged();

private:
    void handleEnvironmentEvent(platform::PowerEvent event);
    void resetSampling();
    void updateMonitoringState();
    void scheduleNextRead();
    void deliverQueuedAlerts();
    void deliverNext();
    void readFinished(const std::optional<BatterySnapshot>& reading, qint64 generation);
    void scanCompetitors(const QDateTime& now);
    void setSnapshot(std::optional<BatterySnapshot> snapshot);
    void setRecent(QList<BatteryHistoryPoint> recent);
    void setRefreshing(bool refreshing);
    void setSleeping(bool sleeping);
    void cancelDelivery();
    void configureHistory();

    Dependencies m_deps;
    std::unique_ptr<BatteryHistoryController> m_history;
    ChargeControlHooks m_charging;
    std::function<void(MonitoringState)> m_onMonitoringStateChanged;
    std::function<void()> m_onRefreshShared;

    MonitoringState m_monitoringState = MonitoringState::off;
    bool m_hasRead = false;
    std::optional<BatterySnapshot> m_snapshot;
    QList<BatteryHistoryPoint> m_recent;
    QList<StatisticsAlertEvent> m_events;
    BatteryPreferences m_preferences;
    bool m_isEnabled = false;
    bool m_isSleeping = false;
    bool m_isRefreshing = false;
    QStringList m_competingControllers;
    std::optional<QDateTime> m_competitorsCheckedAt;
    StatisticsNotificationPermission m_notificationPermission = StatisticsNotificationPermission::unchecked;
    std::optional<QString> m_notificationError;
    bool m_checkingPermission = false;
    bool m_usingStatistics = false;
    qint64 m_generation = 0;
    QUuid m_segment = QUuid::createUuid();
    // The own read: running until its result came back, even when cancelled meanwhile.
    bool m_reading = false;
    bool m_readCancelled = false;
    std::unique_ptr<platform::ContinuousClock::Wakeup> m_timer;
    bool m_delivering = false;
    bool m_deliveryCancelled = false;
    QList<StatisticsAlertEvent> m_queue;
    BatteryAlertEngine m_alertEngine;
};

} // namespace talvorn
