#pragma once

#include "TALVORN/statistics/core/StatisticsAlertsController.h"
#include "TALVORN/statistics/core/StatisticsController.h"

#include <QFuture>
#include <functional>

namespace talvorn::statisticstesting {

// A lifecycle that never tells of sleep, wake or volume changes: the tests drive reads themselves.
class NoLifecycle final : public StatisticsLifecycleMonitoring {
public:
    void setHandler(std::function<void(Event)>) override {}
    void start() override {}
    void stop() override {}
};

// Notifications that are allowed and delivered at once, to nobody.
class NoNotifications final : public StatisticsNotificationDelivering {
public:
    QFuture<std::expected<StatisticsNotificationPermission, StatisticsNotificationError>> requestPermission(bool) override {
        return QtFuture::makeReadyFuture(std::expected<StatisticsNotificationPermission, StatisticsNotificationError>(
            StatisticsNotificationPermission::allowed));
    }
    QFuture<std::expected<void, StatisticsNotificationError>> deliver(const StatisticsAlertEvent&) override {
        return QtFuture::makeReadyFuture(std::expected<void, StatisticsNotificationError>());
    }
};

} // namespace talvorn::statisticstesting
