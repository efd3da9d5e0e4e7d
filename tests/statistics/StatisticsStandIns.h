#pragma once

#include "TALVORN/statistics/core/StatisticsAlertsController.h"
#include "TALVORN/statistics/core/StatisticsController.h"
#include "TALVORN/statistics/core/StatisticsSampler.h"
#include "platform/sysstats/StatisticsReadsLinux.h"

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

// This machine's statistics as the program samples them, without hardware monitors, on the monotonic
// clock.
inline std::unique_ptr<StatisticsSampler> machineSampler() {
    const auto uptime = [] {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
    };
    const QString none = QStringLiteral("/nonexistent");
    return std::make_unique<StatisticsSampler>(
        [] { return BatterySnapshot(); }, std::make_unique<platform::StatisticsReadsLinux>(),
        platform::HardwareSampler({platform::HwmonSensorReader(none), platform::DrmGpuReader(none),
                                   platform::DriveHealthReader(none, {})},
                                  uptime),
        uptime);
}

} // namespace talvorn::statisticstesting
