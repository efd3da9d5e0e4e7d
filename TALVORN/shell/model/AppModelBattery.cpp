// The battery module's place in the application model: the controller with its sampler, history store
// and notifications, its monitoring state, its module switch and its quit steps.
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/vocabulary/UnsavedWork.h"
#include "TALVORN/shell/delegate/QuitComponent.h"
#include "TALVORN/power/battery/BatteryController.h"
#include "TALVORN/power/battery/BatteryHistoryController.h"
#include "TALVORN/power/battery/BatterySampler.h"
#include "TALVORN/power/battery/BatterySettingsStore.h"
#include "TALVORN/power/charge/ChargeControlController.h"
#include "TALVORN/power/charge/NativeChargeLimitController.h"
#include "TALVORN/power/charge/QuorvelServices.h"
#include "TALVORN/power/charge/ServiceRegistration.h"
#include "TALVORN/power/sleep/SleepDiagnosticsController.h"
#include "TALVORN/power/battery/BatteryHistoryArchive.h"
#include "TALVORN/statistics/core/StatisticsController.h"
#include "TALVORN/statistics/core/StatisticsNotificationService.h"
#include "platform/Platform.h"
#include "platform/power/Power.h"
#include "shared/BatteryReadCoordinator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QFutureWatcher>
#include <QTimeZone>
#include <QPointer>
#include <time.h>

namespace talvorn {
namespace {

// The battery data in the model's settings store.
class LocalBatterySettings final : public BatterySettingsStore {
public:
    // Keeps a reference and no data of its own, so the store must outlive this adapter and
    // everything that was handed it.
    explicit LocalBatterySettings(LocalSettingsStore& store)
        : m_store(store) {}

    std::optional<QByteArray> batteryData(const QString& suffix) const override { return m_store.batteryData(suffix); }
    void setBatteryData(const QByteArray& data, const QString& suffix) override { m_store.setBatteryData(data, suffix); }

private:
    LocalSettingsStore& m_store;
};

// Seconds since boot without sleep, which nobody can set: the alerts' repeat gap counts on it.
double systemUptime() {
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // Joins whole seconds and nanoseconds into one number: 12 s and 500000000 ns give 12.5.
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace

bool AppModel::batteryUsesStatistics() const {
    // While Statistics samples, its reads carry the battery and hand each reading over.
    return statistics() && isModuleOn(TalvornModule::statistics);
}

// Builds the battery side in dependency order: settings adapter, controller, the history's
// unsaved-work hooks, charge control, then the callbacks to the model and Statistics. The
// controller is switched on last, so the first reading finds its listeners connected. Without a
// power service and clock nothing is made, and the other battery methods here have to cope with a
// null m_battery.
void AppModel::startBattery(bool enabled) {
    if (!m_platform.power || !m_platform.power->clock)
        return;
    platform::Power& power = *m_platform.power;
    m_batterySettings = std::make_shared<LocalBatterySettings>(m_settingsStore);
    std::shared_ptr<StatisticsNotificationDelivering> notifications;
    if (m_platform.notifications)
        notifications = std::make_shared<StatisticsNotificationService>(QStringLiteral("battery"), *m_platform.notifications);
    // Asked for before m_batteryReadings is copied, so a coordinator made by this call is the one
    // the sampler shares. The invalidate callback below refers to the coordinator itself, not to
    // this local name, and stays usable after the function returns for as long as the coordinator
    // lives.
    BatteryReadCoordinator& readings = batteryReadings();
    std::shared_ptr<BatteryReadCoordinator> shared = m_batteryReadings;
    m_battery = std::make_shared<BatteryController>(BatteryController::Dependencies{
        *m_batterySettings, std::make_shared<BatterySampler>(shared), power.batteryEvents.get(), *power.clock,
        systemUptime, [&readings] { readings.invalidate(); }, notifications, std::make_shared<BatteryHistoryArchive>(),
        true, &AppModel::hasExternalDisplay, power.processes});
    BatteryController* controller = m_battery.get();
    {
        BatteryHistoryController* history = &controller->history();
        UnsavedWork::Source source{QStringLiteral("batteryHistory"), QStringLiteral("battery readings"), {}, {}};
        // Saving does not finish inside retrySave, so the retry is also given the change signal
        // and the busy test by which it can tell that the history has come to rest.
        source.retry = UnsavedWork::retryUntilIdle(
            history, &BatteryHistoryController::historyChanged, [history] { history->retrySave(); },
            [history] { return history->isBusy(); });
        const QString kept = QStringLiteral("battery-history.json");
        source.keepAside = [history = QPointer<BatteryHistoryController>(history), kept](const QString& folder) {
            if (!history)
                return false;
            QJsonArray points;
            for (const BatteryHistoryPoint& point : history->points())
                points.append(point.toJson());
            // The pending reading is held apart from points(), so it is added last; without this
            // the newest reading would be missing from the kept file. The result is one flat JSON
            // array, the shape the reader below expects.
            if (history->pending())
                points.append(history->pending()->toJson());
            return UnsavedWork::keepFile(folder, kept, QJsonDocument(points).toJson(QJsonDocument::Compact));
        };
        m_unsavedWork->add(std::move(source));
        // Kept readings are handed back only once the history is ready and not busy, so they don't
        // meet a load or save still under way. historyChanged is the signal on which that
        // condition can be asked again.
        m_unsavedWork->applyWhenReady(
            unsavedAsideFolder(), kept, history, &BatteryHistoryController::historyChanged,
            [history] { return history->isReady() && !history->isBusy(); },
            [history](const QByteArray& bytes) {
                QList<BatteryHistoryPoint> points;
                for (const QJsonValue& value : QJsonDocument::fromJson(bytes).array()) {
                    const auto point = BatteryHistoryPoint::fromJson(value.toObject());
                    // All or nothing: if the second of three readings can't be parsed, false is
                    // returned and adoptKept is never called, so the history doesn't take in part
                    // of the file.
                    if (!point)
                        return false;
                    points.append(*point);
                }
                return history->adoptKept(points);
            },
            QStringLiteral("battery readings"));
        m_unsavedWork->followCause(QStringLiteral("batteryHistory"), history, &BatteryHistoryController::historyChanged,
                                   [history] { return history->unsavedCause(); });
    }
    const QuorvelServices::Copy copy = QuorvelServices::runningCopy();
    // Takes the settings adapter and the clock by reference, so m_batterySettings has to be set
    // before this point and stay in place while m_charging exists.
    m_charging = QuorvelServices::chargeControl(*m_batterySettings, copy.paths, *power.clock,
                                                QuorvelServices::runsFromInternalStorage(copy.paths), quorvelRegistration(),
                                                power.sysRoot);
    ChargeControlController* charging = m_charging.get();
    // The controller gets two plain callbacks, one to disconnect and one to apply the charge rules
    // to a reading. Both hold a bare pointer, so m_charging must live as long as the controller
    // can call them. The time zone is asked for at each call, not kept from the start.
    controller->setChargeControl({[charging] { charging->disconnect(); },
                                  [charging](const BatterySnapshot& snapshot, bool externalDisplay, const QDateTime& now) {
                                      charging->applyRules(snapshot, externalDisplay, now, QTimeZone::systemTimeZone());
                                  }});
    QPointer<AppModel> self(this);
    controller->setOnMonitoringStateChanged([self](MonitoringState state) {
        if (self)
            self->setModuleMonitoring(state, TalvornModule::battery);
    });
    // Each reading goes into the sleep diary too, which was made before this.
    connect(controller, &BatteryController::snapshotChanged, this, [self, controller] {
        // The snapshot is tested as well as the diary, because the signal carries no reading and
        // the controller may have none at that moment.
        if (self && self->m_sleepDiagnostics && controller->snapshot())
            self->m_sleepDiagnostics->recordBattery(*controller->snapshot());
    });
    // The battery has a row of its own because its switch takes a second value: whether Statistics
    // supplies the readings. That is worked out anew at each switch, and the row then has
    // Statistics recount its demand.
    m_moduleControllers.push_back(ModuleControllerRow{
        TalvornModule::battery,
        [self, controller](bool on) {
            if (!self)
                return;
            controller->setEnabled(on, self->batteryUsesStatistics());
            // Statistics keep a background pace for the battery module only while it is on.
            if (StatisticsController* statistics = self->statistics())
                statistics->updateDemand();
        },
        {}});
    controller->setOnRefreshShared([self] {
        if (self && self->statistics())
            self->statistics()->refresh(false);
    });
    // Comes after every callback above is set, so a state change or reading caused by switching on
    // reaches the model. Statistics recounts its demand afterwards, when the battery's new state
    // can be seen.
    controller->setEnabled(enabled, batteryUsesStatistics());
    if (StatisticsController* statistics = this->statistics())
        statistics->updateDemand();
}

// The caller owns the result, and each call makes a new controller; only the service registration
// is shared between them. Null means there is no power service or clock.
std::unique_ptr<NativeChargeLimitController> AppModel::makeNativeChargeLimit() const {
    if (!m_platform.power || !m_platform.power->clock)
        return nullptr;
    const QuorvelServices::Copy copy = QuorvelServices::runningCopy();
    return QuorvelServices::nativeChargeLimit(copy.paths, *m_platform.power->clock,
                                              QuorvelServices::runsFromInternalStorage(copy.paths), quorvelRegistration(),
                                              m_platform.power->sysRoot);
}

// The installed test comes first on each call, so a copy that isn't installed gets null and leaves
// nothing cached. Otherwise the registration is made once and shared by charge control and the
// native limit.
std::shared_ptr<ServiceRegistration> AppModel::quorvelRegistration() const {
    const QuorvelServices::Copy copy = QuorvelServices::runningCopy();
    if (!copy.installed)
        return nullptr;
    if (!m_quorvelRegistration)
        m_quorvelRegistration = QuorvelServices::registration(copy.paths);
    return m_quorvelRegistration;
}

void AppModel::refreshBatteryReading() {
    if (!m_battery || !isModuleOn(TalvornModule::battery))
        return;
    // With Statistics on, its sampler reads the battery and hands the reading over.
    m_battery->refresh();
}

// Describes how quitting waits for the history. Without a battery controller the component has a
// null owner and no steps. Otherwise its callbacks watch the controller through a QPointer, since
// they may run after it is gone.
QuitComponent AppModel::batteryHistoryQuitComponent() const {
    QuitComponent component;
    component.owner = m_battery.get();
    if (!m_battery)
        return component;
    QPointer<BatteryController> controller(m_battery.get());
    component.hasPendingWork = [controller] { return controller && controller->history().hasPendingWork(); };
    // Readings the disk refuses were asked about once, with every other unsaved change: a user who
    // chose to lose them is not asked again.
    component.saveHistory = [controller, unsaved = QPointer<UnsavedWork>(m_unsavedWork.get())](
                                const QuitComponent::Saved& saved) {
        // With the controller gone there is nothing left to save, so success is reported and the
        // quit isn't held up.
        if (!controller) {
            saved(true);
            return;
        }
        auto watcher = new QFutureWatcher<bool>(controller.data());
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, saved, unsaved] {
            watcher->deleteLater();
            // A user who already gave up the changes counts as saved. Otherwise the result count
            // is tested before result() is read, because a cancelled future can finish with no
            // result: a count of 0 gives false.
            saved((unsaved && unsaved->givenUp()) ||
                  (watcher->future().resultCount() > 0 && watcher->future().result()));
        });
        // Set after the finished signal is connected, so a future that is already complete still
        // reaches the handler.
        watcher->setFuture(controller->history().prepareForQuit());
    };
    component.restoreAfterCancelledQuit = [controller] {
        if (controller)
            controller->history().resumeAfterCancelledQuit();
    };
    return component;
}

} // namespace talvorn
