// The Statistics module's place in the application model: the one statistics controller with its
// sampler over the machine's hardware readers, its preferences, alerts, sleep and wake events and its
// long-term archive with the archive's quit steps.
#include "TALVORN/extras/processes/ProcessController.h"
#include "TALVORN/power/battery/BatteryController.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/vocabulary/UnsavedWork.h"
#include "TALVORN/shell/delegate/QuitComponent.h"
#include "TALVORN/statistics/archive/StatisticsArchiveController.h"
#include "TALVORN/statistics/archive/StatisticsArchivePoint.h"
#include "TALVORN/statistics/archive/StatisticsArchiveSettings.h"
#include "TALVORN/statistics/archive/StatisticsArchiveStore.h"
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

#include <QDir>
#include <QFutureWatcher>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <time.h>

namespace talvorn {

namespace {

// Only differences between two values mean anything: the clock has no fixed starting point,
// ignores changes to the wall clock and, on Linux, stands still while the machine is suspended.
double monotonicSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // 12 s and 500000000 ns give 12.5.
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The archive folder's reference and name among the user defaults.
class ArchiveSettings final : public StatisticsArchiveSettings {
public:
    // Both are held by reference and have to outlive this object.
    ArchiveSettings(LocalSettingsStore& store, platform::Defaults& defaults)
        : m_store(store), m_defaults(defaults) {}

    std::optional<QByteArray> statisticsArchiveBookmark() const override { return m_store.statisticsArchiveBookmark(); }
    std::optional<QString> statisticsArchiveFolderName() const override {
        const auto value = m_defaults.value(LocalSettingsStore::statisticsArchiveFolderNameKey);
        // A stored value of another type counts as no name and is not converted to text.
        if (!value || value->typeId() != QMetaType::QString)
            return std::nullopt;
        return value->toString();
    }
    void setStatisticsArchiveBookmark(const QByteArray& bookmark, const std::optional<QString>& folderName) override {
        // Reference and name are written in one call, so a folder's name is not left beside
        // another folder's reference.
        m_store.setStatisticsArchiveBookmark(bookmark, folderName);
    }

private:
    LocalSettingsStore& m_store;
    platform::Defaults& m_defaults;
};

} // namespace

// What the statistics controller is built over, kept for as long as the controller.
struct AppModel::StatisticsParts {
    std::unique_ptr<StatisticsPreferencesStore> preferences;
    std::unique_ptr<StatisticsSampler> sampler;
    // The monitor gets a plain pointer to this. Members are destroyed in reverse order, so it has
    // to stay declared above the monitor.
    std::unique_ptr<platform::MountChanges> mounts;
    std::unique_ptr<StatisticsLifecycleMonitor> monitor;
    // Above the alerts, which are built over a reference to it.
    std::unique_ptr<StatisticsNotificationDelivering> notifications;
    std::unique_ptr<StatisticsAlertsController> alerts;
    // Above the archive for the same reason: the archive's dependencies refer to these settings.
    std::unique_ptr<ArchiveSettings> archiveSettings;
    std::unique_ptr<StatisticsArchiveController> archive;
    // The extras' process list, which the statistics tell when to read.
    std::unique_ptr<ProcessController> processes;
    // Last: it is built over everything above and goes first.
    std::unique_ptr<StatisticsController> controller;
};

// Builds the parts, ties the archive into the unsaved work, connects the controller to the model
// and switches it on last. If a needed platform service or the defaults are missing it returns
// before building anything, so statistics() stays null and callers have to cope with that.
void AppModel::startStatistics(bool enabled) {
    if (!m_platform.power || !m_platform.power->clock || !m_platform.power->statisticsEvents ||
        !m_platform.notifications || !m_settingsStore.defaults())
        return;
    platform::Power& power = *m_platform.power;
    // A shared pointer fixes its deleter here, where the struct is complete, so code that knows
    // only its forward declaration can still release it.
    auto parts = std::make_shared<StatisticsParts>();
    // Comes first because the archive's dependencies below read the number of days to keep from
    // it.
    parts->preferences = std::make_unique<StatisticsPreferencesStore>(*m_settingsStore.defaults());
    // /proc is always the machine's; the hardware monitors follow the power supply's root.
    const QString sysRoot = power.sysRoot;
    // The battery as every other reader sees it, at most a second old.
    std::shared_ptr<BatteryReadCoordinator> battery = sharedBatteryReadings();
    // The battery function holds its own share of the coordinator, so the shared readings last as
    // long as the sampler may ask for them.
    parts->sampler = std::make_unique<StatisticsSampler>(
        [battery] { return battery->snapshot(1.0); },
        std::make_unique<platform::StatisticsReadsLinux>(QStringLiteral("/"), platform::StatisticsReadsLinux::StatFs{},
                                                         power.profiles),
        platform::HardwareSampler({platform::HwmonSensorReader(sysRoot), platform::DrmGpuReader(sysRoot),
                                   platform::DriveHealthReader(sysRoot, platform::driveHealthSourcesLinux())},
                                  monotonicSeconds));
    parts->mounts = std::make_unique<platform::MountChangesLinux>();
    parts->monitor =
        std::make_unique<StatisticsLifecycleMonitor>(*power.statisticsEvents, parts->mounts.get());
    parts->notifications = std::make_unique<StatisticsNotificationService>(QStringLiteral("statistics"),
                                                                           *m_platform.notifications);
    parts->alerts = std::make_unique<StatisticsAlertsController>(*parts->notifications);
    parts->archiveSettings = std::make_unique<ArchiveSettings>(m_settingsStore, *m_settingsStore.defaults());
    parts->archive = std::make_unique<StatisticsArchiveController>(StatisticsArchiveController::Dependencies{
        *parts->archiveSettings, std::make_shared<StatisticsArchiveStore>(), [] { return QDateTime::currentDateTimeUtc(); },
        QDir(m_platform.paths.applicationSupport).filePath(QStringLiteral("History")),
        parts->preferences->load().effectiveOptions().archiveDays});
    parts->processes = std::make_unique<ProcessController>();
    // These are references and plain pointers into the parts. Each part has its own heap
    // allocation, so they stay valid when the shared pointer is moved into the model below.
    parts->controller = std::make_unique<StatisticsController>(StatisticsController::Dependencies{
        *parts->preferences, *parts->sampler, *parts->monitor, *power.clock, *parts->alerts, parts->archive.get(), true,
        parts->processes.get()});
    // Taken now because `parts` is empty once it has been moved, while the callbacks still have to
    // be set.
    StatisticsController* controller = parts->controller.get();
    {
        StatisticsArchiveController* archive = parts->archive.get();
        // Registers the archive with the model's unsaved work, with two ways out for measurements
        // the disk refused: try the save again, or write them to a folder set aside.
        UnsavedWork::Source source{QStringLiteral("statisticsArchive"), QStringLiteral("statistics measurements"), {}, {}};
        source.retry = UnsavedWork::retryUntilIdle(
            archive, &StatisticsArchiveController::archiveChanged, [archive] { archive->retrySave(); },
            [archive] { return archive->isBusy(); });
        // One name for writing and reading back: keepAside stores the file under it and
        // applyWhenReady looks for the same name.
        const QString kept = QStringLiteral("statistics-archive.json");
        // Fails when the archive is gone or the file cannot be written. It writes what allPoints()
        // returns, not just the unsaved part, in the JSON form that fromJson reads below.
        source.keepAside = [archive = QPointer<StatisticsArchiveController>(archive), kept](const QString& folder) {
            return archive && UnsavedWork::keepFile(folder, kept,
                                                    QJsonDocument(StatisticsArchivePoint::toJson(archive->allPoints()))
                                                        .toJson(QJsonDocument::Compact));
        };
        m_unsavedWork->add(std::move(source));
        // Kept measurements are handed over only once the archive is ready and not busy, so they
        // do not meet a load or save under way.
        m_unsavedWork->applyWhenReady(
            unsavedAsideFolder(), kept, archive, &StatisticsArchiveController::archiveChanged,
            [archive] { return archive->isReady() && !archive->isBusy(); },
            [archive](const QByteArray& bytes) {
                const auto points = StatisticsArchivePoint::fromJson(QJsonDocument::fromJson(bytes).array());
                // True only when the points could be read and the archive took them.
                return points && archive->adoptKept(*points);
            },
            QStringLiteral("statistics measurements"));
        // The identifier repeats the one of the source added above, and the two have to stay
        // equal.
        m_unsavedWork->followCause(QStringLiteral("statisticsArchive"), archive, &StatisticsArchiveController::archiveChanged,
                                   [archive] { return archive->unsavedCause(); });
    }
    // statistics() answers from this member, so it is filled before the controller gets its
    // callbacks and is switched on.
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
        // A reading that arrives while the battery module is off, asleep or not using statistics
        // is dropped, so it cannot overwrite what that module shows.
        if (battery.isEnabled() && !battery.isSleeping() && battery.usesStatistics())
            battery.applySample(reading);
    };
    controller->needsBackgroundReadings = [self] {
        return self && self->isModuleOn(TalvornModule::battery);
    };
    // Runs when the module is switched later on. The order matters: statistics change first, then
    // the battery module is told again whether to read through them, and the demand is worked out
    // last, when both have their new state.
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
    // Last, so that state changes caused by switching on already find their callbacks. This is a
    // direct call, not the row above, so the battery module is not set again here.
    controller->setEnabled(enabled);
}

// Without an archive the component has a null owner and none of the hooks below. The hooks hold
// the archive weakly, since they may be called after it has gone.
QuitComponent AppModel::statisticsArchiveQuitComponent() const {
    QuitComponent component;
    StatisticsArchiveController* archive = m_statistics ? m_statistics->archive.get() : nullptr;
    component.owner = archive;
    if (!archive)
        return component;
    QPointer<StatisticsArchiveController> controller(archive);
    component.hasPendingWork = [controller] { return controller && controller->hasUnsavedWork(); };
    // Readings the disk refuses were asked about once, with every other unsaved change: a user who
    // chose to lose them is not asked again.
    component.saveHistory = [controller, unsaved = QPointer<UnsavedWork>(m_unsavedWork.get())](
                                const QuitComponent::Saved& saved) {
        // With the archive gone there is nothing left to write, so the step reports success and
        // does not hold up the quit.
        if (!controller) {
            saved(true);
            return;
        }
        // Owned by the archive, so it goes with it if it has not finished. Otherwise it deletes
        // itself, through deleteLater because its own signal is still being delivered.
        auto watcher = new QFutureWatcher<bool>(controller.data());
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, saved, unsaved] {
            watcher->deleteLater();
            // A user's choice to lose the changes counts as saved whatever the disk said.
            // Otherwise the future's own answer decides, and one that ended without a result, as a
            // cancelled one does, counts as not saved. The count is tested first because result()
            // needs a result to be there.
            saved((unsaved && unsaved->givenUp()) ||
                  (watcher->future().resultCount() > 0 && watcher->future().result()));
        });
        // Set after the connection, so a future that has already finished is still reported.
        watcher->setFuture(controller->finishForQuit());
    };
    // The application goes on running after a cancelled quit, so the archive has to work out again
    // whether it should be recording.
    component.restoreAfterCancelledQuit = [controller] {
        if (controller)
            controller->updateRecordingState();
    };
    return component;
}

// Null until startStatistics() has succeeded. The model keeps ownership.
StatisticsController* AppModel::statistics() const {
    return m_statistics ? m_statistics->controller.get() : nullptr;
}

} // namespace talvorn
