#pragma once

#include "TALVORN/vocabulary/StatisticsNotificationDelivering.h"

#include <QObject>
#include <memory>

namespace talvorn {

namespace platform {
class Notifications;
}

// The desktop's notification service for one namespace of alerts ("battery"). Notifications are
// passive: posted at low urgency, so they never interrupt. Each carries the identifier
// "talvorn." + namespace + "." + the event's upper-case UUID. Main thread.
class StatisticsNotificationService final : public StatisticsNotificationDelivering {
public:
    StatisticsNotificationService(QString nameSpace, platform::Notifications& notifications);
    ~StatisticsNotificationService() override;

    const QString& nameSpace() const { return m_namespace; }
    QString identifier(const StatisticsAlertEvent& event) const;

    QFuture<std::expected<StatisticsNotificationPermission, StatisticsNotificationError>>
    requestPermission(bool request) override;
    QFuture<std::expected<void, StatisticsNotificationError>> deliver(const StatisticsAlertEvent& event) override;

private:
    QString m_namespace;
    platform::Notifications& m_notifications;
    std::unique_ptr<QObject> m_context = std::make_unique<QObject>();
};

} // namespace talvorn
