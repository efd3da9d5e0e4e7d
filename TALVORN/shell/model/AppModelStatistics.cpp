// The Statistics module's place in the application model: the one statistics controller with its
// sampler over the machine's hardware readers, its preferences, alerts and sleep and wake events.
#include "TALVORN/power/battery/BatteryController.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/statistics/core/StatisticsAlertsController.h"
#include "TALVORN/statistics/core/StatisticsController.h"
#include "TALVORN/statistics/core/StatisticsLifecycleMonitor.h"
#include "TALVORN/statistics/core/StatisticsNotificationService.h"
#include "TALVORN/statistics/core/StatisticsPreferencesStore.h"
#include "TALVORN/statistics/core/StatisticsSampler.h"
#include "platform/Platform.h"
#include "platform/power/Power.h"
#include "platform/power/PowerEvents.h"
#include "platform/sensors/DriveHealthSourcesLinux.h"
#include "platform/sensors/HardwareSampler.h"
#include "platform/sysstats/MountChangesLinux.h"
#include "platform/sysstats/StatisticsReadsLinux.h"
#include "shared/BatteryReadCoordinator.h"

#include <QPointer>
#include <time.h>

namespace talvorn {

namespace {

double monotonicSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace

// What the statistics controller is built over, kept for as long as the controller.
struct AppModel::StatisticsParts {
    std::unique_ptr<StatisticsPreferencesStore> preferences;
    std::unique_ptr<StatisticsSampler> sampler;
    std::unique_ptr<platform::MountChanges> mounts;
    std::unique_ptr<StatisticsLifecycleMonitor> monitor;
    std::unique_ptr<StatisticsNotificationDelivering> notifications;
    std::unique_ptr<StatisticsAlertsController> alerts;
    // Last: it is built over everything above and goes first.
    std::unique_ptr<StatisticsController> controller;
};

void AppModel::startStatistics(bool enabled) {
    if (!m_platform.power || !m_platform.power->clock || !m_platform.power->statisticsEvents ||
        !m_platform.notifications || !m_settingsStore.defaults())
        return;
    platform::Power& power = *m_platform.power;
    auto parts = std::make_shared<StatisticsParts>();
    parts->preferences = std::make_unique<StatisticsPreferencesStore>(*m_settingsStore.defaults());
    // /proc is always the machine's; the hardware monitors follow the power supply's root.
    const QString sysRoot = power.sysRoot;
    // The battery as every other reader sees it, at most a second old.
    std::shared_ptr<BatteryReadCoordinator> battery = sharedBatteryReadings();
    parts->sampler = std::make_unique<StatisticsSampler>(
        [battery] { return battery->snapshot(1.0); }, std::make_unique<platform::StatisticsReadsLinux>(),
        platform::HardwareSampler({platform::HwmonSensorReader(sysRoot), platform::DrmGpuReader(sysRoot),
                                   platform::DriveHealthReader(sysRoot, platform::driveHealthSourcesLinux())},
                                  monotonicSeconds));
    parts->mounts = std::make_unique<platform::MountChangesLinux>();
    parts->monitor =
        std::make_unique<StatisticsLifecycleMonitor>(*power.statisticsEvents, parts->mounts.get());
    parts->notifications = std::make_unique<StatisticsNotificationService>(QStringLiteral("statistics"),
                                                                           *m_platform.notifications);
    parts->alerts = std::make_unique<StatisticsAlertsController>(*parts->notifications);
    parts->controller = std::make_unique<StatisticsController>(StatisticsController::Dependencies{
        *parts->preferences, *parts->sampler, *parts->monitor, *power.clock, *parts->alerts});
    StatisticsController* controller = parts->controller.get();
    m_statistics = std::move(parts);

    QPointer<AppModel> self(this);
    controller->onMonitoringStateChanged = [self](MonitoringState state) {
        if (self)
            self->setModuleMonitoring(state, TalvornModule::statistics);
    };
    // The battery module reads its battery through statistics while both are on: each applied sample's
    // reading and the refreshing flag go to it, and while it is on statistics keep a background pace.
    controller->onRefreshStateChanged = [self](bool refreshing) {
        if (self && self->m_battery)
            self->m_battery->setStatisticsRefreshing(refreshing);
    };
    controller->onBatterySample = [self](const BatterySnapshot& reading) {
        if (!self || !self->m_battery)
            return;
        BatteryController& battery = *self->m_battery;
        if (battery.isEnabled() && !battery.isSleeping() && battery.usesStatistics())
            battery.applySample(reading);
    };
    controller->needsBackgroundReadings = [self] {
        return self && self->isModuleOn(TalvornModule::battery);
    };
    m_moduleControllers.push_back(ModuleControllerRow{TalvornModule::statistics,
                                                      [self, controller](bool on) {
                                                          controller->setEnabled(on);
                                                          if (self && self->m_battery)
                                                              self->m_battery->setEnabled(
                                                                  self->isModuleOn(TalvornModule::battery),
                                                                  self->batteryUsesStatistics());
                                                          controller->updateDemand();
                                                      },
                                                      {}});
    controller->setEnabled(enabled);
}

StatisticsController* AppModel::statistics() const {
    return m_statistics ? m_statistics->controller.get() : nullptr;
}

} // namespace talvorn
