// Keep-awake rules and lid-closed awake in the application model: the system sampler, the rule
// trigger monitor, the rule controller, the lid controller, and the wish for a lid-closed hold that
// follows the sessions and the lid preference.
#include "TALVORN/shell/model/AppModel.h"

#include "TALVORN/power/awakerules/AwakeSystemSampler.h"
#include "TALVORN/power/awakerules/KeepAwakeRuleStore.h"
#include "TALVORN/power/keepawake/KeepAwakeController.h"
#include "TALVORN/power/charge/QuorvelServices.h"
#include "TALVORN/power/lidawake/LidAwakeController.h"
#include "TALVORN/power/rules/KeepAwakeTriggerController.h"
#include "TALVORN/power/rules/KeepAwakeTriggerMonitor.h"
#include "platform/Platform.h"
#include "platform/power/BatteryUPowerClient.h"
#include "platform/power/ContinuousClock.h"
#include "platform/power/Power.h"
#include "shared/BatteryReadCoordinator.h"
#include "shared/BatterySysfsReader.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace talvorn {
namespace {

// Connectors of built-in panels; every other screen is an external display.
bool isBuiltIn(const QScreen* screen) {
    const QString name = screen->name();
    return name.startsWith(QStringLiteral("eDP")) || name.startsWith(QStringLiteral("LVDS")) ||
           name.startsWith(QStringLiteral("DSI"));
}

KeepAwakeTriggerMonitor::Displays readDisplays() {
    KeepAwakeTriggerMonitor::Displays displays;
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (const QScreen* screen : screens) {
        displays.hasExternalDisplay |= !isBuiltIn(screen);
        for (const QScreen* other : screens)
            displays.isMirroring |= other != screen && other->geometry() == screen->geometry();
    }
    return displays;
}

} // namespace

bool AppModel::hasExternalDisplay() {
    const QList<QScreen*> screens = QGuiApplication::screens();
    return std::any_of(screens.cbegin(), screens.cend(), [](const QScreen* screen) { return !isBuiltIn(screen); });
}

bool AppModel::worksHere(TalvornModule module) const {
    if (!ModuleDirectory::worksHere(module))
        return false;
    if (module != TalvornModule::battery)
        return true;
    // A few small files under /sys, read as the question comes: a battery may be plugged in meanwhile.
    const BatterySnapshot battery =
        BatterySysfsReader(m_platform.power ? m_platform.power->sysRoot : QStringLiteral("/")).read();
    return battery.isPresent.value_or(false) || battery.percentage.has_value();
}

BatteryReadCoordinator& AppModel::batteryReadings() {
    if (!m_batteryReadings) {
        // The same root as the power facilities, so a fixture tree named for testing feeds both.
        auto reader = std::make_shared<BatterySysfsReader>(m_platform.power ? m_platform.power->sysRoot : QStringLiteral("/"));
        platform::ContinuousClock* clock = m_platform.power ? m_platform.power->clock.get() : nullptr;
        // UPower adds the time left that ACPI drivers lack; each of its calls is bounded.
        std::shared_ptr<platform::BatteryUPowerClient> upower = m_platform.power ? m_platform.power->upower : nullptr;
        m_batteryReadings = std::make_shared<BatteryReadCoordinator>(
            [reader, upower] { return reader->read(upower ? upower->read() : std::nullopt); },
            [clock] { return clock ? std::chrono::duration<double>(clock->continuousNow()).count() : 0.0; });
    }
    return *m_batteryReadings;
}

void AppModel::startKeepAwakeRules() {
    if (!m_keepAwake || !m_platform.power || !m_platform.power->readings)
        return;
    platform::Power& power = *m_platform.power;
    m_awakeSampler = std::make_shared<AwakeSystemSampler>(power.readings);
    BatteryReadCoordinator& battery = batteryReadings();
    platform::RunningApplications* applications = m_platform.runningApplications.get();
    auto monitor = std::make_unique<KeepAwakeTriggerMonitor>(KeepAwakeTriggerMonitor::Dependencies{
        *m_awakeSampler, *power.clock,
        [applications] { return applications ? applications->all() : QList<platform::RunningApplication>{}; },
        [applications] { return applications ? applications->frontmost() : std::nullopt; }, readDisplays,
        [&battery](double maxAge) { return battery.snapshot(maxAge); },
        [](const QString& identifier) -> std::optional<QUrl> {
            const QString path = QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                                        QStringLiteral("applications/") + identifier +
                                                            QStringLiteral(".desktop"));
            return path.isEmpty() ? std::nullopt : std::optional(QUrl::fromLocalFile(path));
        },
        QCoreApplication::applicationPid()});
    m_keepAwakeMonitor = monitor.get();
    KeepAwakeTriggerMonitor* watched = m_keepAwakeMonitor;

    // What the session reports to the monitor: screens, the time zone and mounts.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        const auto watchScreen = [watched](QScreen* screen) {
            QObject::connect(screen, &QScreen::geometryChanged, watched, &KeepAwakeTriggerMonitor::displaysChanged);
        };
        for (QScreen* screen : QGuiApplication::screens())
            watchScreen(screen);
        connect(qApp, &QGuiApplication::screenAdded, watched, [watched, watchScreen](QScreen* screen) {
            watchScreen(screen);
            watched->displaysChanged();
        });
        connect(qApp, &QGuiApplication::screenRemoved, watched, &KeepAwakeTriggerMonitor::displaysChanged);
    }
    auto* zone = new QFileSystemWatcher(watched);
    for (const QString& path : {QStringLiteral("/etc/localtime"), QStringLiteral("/etc/timezone")}) {
        if (QFileInfo::exists(path))
            zone->addPath(path);
    }
    connect(zone, &QFileSystemWatcher::fileChanged, watched, [watched, zone](const QString& path) {
        // An editor or timedatectl replaces the link: watch the new one.
        if (!zone->files().contains(path) && QFileInfo::exists(path))
            zone->addPath(path);
        tzset();
        watched->timeZoneChanged();
    });
    // The kernel marks the mount table with an exception condition whenever a mount changes.
    const int mounts = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (mounts >= 0) {
        auto* notifier = new QSocketNotifier(mounts, QSocketNotifier::Exception, watched);
        connect(notifier, &QSocketNotifier::activated, watched, &KeepAwakeTriggerMonitor::volumesChanged);
        connect(notifier, &QObject::destroyed, [mounts] { ::close(mounts); });
    }

    m_keepAwakeTriggers = std::make_shared<KeepAwakeTriggerController>(KeepAwakeTriggerController::Dependencies{
        *m_keepAwake, KeepAwakeRuleStore(m_settingsStore.defaults()), std::move(monitor),
        [clock = power.clock.get()] { return clock->wallNow(); }, [] { return QTimeZone::systemTimeZone(); },
        power.clock.get()});

    // Only an installed copy talks to Quorvel; elsewhere lid-closed awake says that installing the
    // service needs the installed copy.
    const QuorvelServices::Copy copy = QuorvelServices::runningCopy();
    m_lidAwake = std::make_shared<LidAwakeController>(LidAwakeController::Dependencies{
        QuorvelServices::lidAwake(copy.paths, *power.clock, quorvelRegistration()), *power.clock,
        QuorvelServices::runsFromInternalStorage(copy.paths)});
    QPointer<AppModel> self(this);
    connect(m_keepAwake.get(), &KeepAwakeController::changed, this, [self] {
        if (!self || !self->m_lidAwake)
            return;
        const bool wanted =
            !self->m_keepAwake->sessions().isEmpty() && self->m_keepAwake->preferences().lidClosed.value_or(false);
        self->m_lidAwake->setWanted(wanted);
    }, Qt::QueuedConnection);
}

void AppModel::passApplicationsToKeepAwakeRules() {
    if (m_keepAwakeMonitor)
        m_keepAwakeMonitor->applicationsChanged();
}

} // namespace talvorn
