#pragma once

#include "TALVORN/statistics/core/StatisticsAlertEngine.h"
#include "TALVORN/vocabulary/StatisticsNotificationDelivering.h"

#include <QList>
#include <QObject>
#include <optional>

namespace talvorn {

// Turns the statistics snapshots into the alerts the user sees: runs the rule engine on each, keeps the
// alerts raised since launch (newest first, at most 100; never saved) and, when the user asked for it,
// posts each new alert as a desktop notification, strictly one after another. Main thread only.
class StatisticsAlertsController final : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype maximumEvents = 100;
    inline static const QString deliveryFailed = QStringLiteral("An alert could not be delivered. It remains in Recent Alerts.");
    inline static const QString permissionFailed = QStringLiteral("Notification access could not be checked. Try again.");

    explicit StatisticsAlertsController(StatisticsNotificationDelivering& notifications, QObject* parent = nullptr);
    ~StatisticsAlertsController() override;

    const QList<StatisticsAlertEvent>& events() const { return m_events; }
    void setEvents(const QList<StatisticsAlertEvent>& events);
    StatisticsNotificationPermission permission() const { return m_permission; }
    const std::optional<QString>& error() const { return m_error; }
    bool isCheckingPermission() const { return m_checkingPermission; }
    const StatisticsAlertPreferences& preferences() const { return m_preferences; }
    StatisticsAlertEngine& engine() { return m_engine; }

    void configure(bool active, const StatisticsAlertPreferences& preferences);
    void evaluate(const StatisticsSnapshot& snapshot, double uptime, double maximumGap);
    void checkPermission(bool prompt);

Q_SIGNALS:
    void eventsChanged();
    void permissionChanged();
    void errorChanged();

private:
    void startDelivery();
    void deliverNext();

    StatisticsNotificationDelivering& m_notifications;
    QList<StatisticsAlertEvent> m_events;
    StatisticsNotificationPermission m_permission = StatisticsNotificationPermission::unchecked;
    std::optional<QString> m_error;
    bool m_checkingPermission = false;
    StatisticsAlertEngine m_engine;
    StatisticsAlertPreferences m_preferences;
    bool m_enabled = false;
    QList<StatisticsAlertEvent> m_queue;
    // A delivery runs; `m_deliveryCancelled` makes it stop after the post in flight.
    bool m_delivering = false;
    bool m_deliveryCancelled = false;
};

} // namespace talvorn
