#include "TALVORN/shell/delegate/ValueItemsSurface.h"

#include "TALVORN/power/battery/BatteryController.h"
#include "TALVORN/shell/entry/scenes/SceneBridge.h"
#include "TALVORN/shell/mainwindow/InterfaceSettings.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/statistics/core/StatisticsController.h"
#include "TALVORN/statistics/valueitems/MenuBarValueContent.h"
#include "TALVORN/statistics/valueitems/MenuBarValueItems.h"
#include "TALVORN/statistics/valueitems/MenuBarValueSwitches.h"
#include "platform/Platform.h"
#include "platform/appearance/Appearance.h"
#include "platform/power/ContinuousClockLinux.h"
#include "platform/power/Power.h"

#include <QApplication>
#include <QPalette>

namespace talvorn {

ValueItemsSurface::ValueItemsSurface(AppModel& model, SceneBridge& bridge, platform::Platform& platform,
                                     QObject* parent)
    : QObject(parent) {
    if (!platform.statusItems)
        return;
    platform::ContinuousClock* clock = platform.power ? platform.power->clock.get() : nullptr;
    if (!clock) {
        m_ownClock = std::make_unique<platform::ContinuousClockLinux>();
        clock = m_ownClock.get();
    }
    StatisticsController* statistics = model.statistics();
    BatteryController* battery = model.batteryController();
    InterfaceSettings& interface = model.interfaceSettings();
    platform::Appearance* appearance = platform.appearance.get();

    MenuBarValueItems::Dependencies dependencies{
        *platform.statusItems,
        *clock,
        [&model](MenuBarValueKind kind) { return isShown(model, kind) && !unavailableReason(model, kind); },
        [&model](MenuBarValueKind kind, bool on) { setShown(model, kind, on); },
        [&interface](MenuBarValueKind kind) { return interface.preferences().menuBarLook(kind); },
        [statistics, battery](MenuBarValueKind kind, const QDateTime&) {
            MenuBarValueInputs inputs;
            if (statistics) {
                inputs.snapshot = statistics->snapshot();
                inputs.history = statistics->history();
                inputs.options = statistics->preferences().effectiveOptions();
            }
            if (battery)
                inputs.battery = battery->snapshot();
            return MenuBarValueContent::content(kind, inputs);
        },
        [appearance] {
            if (appearance)
                return appearance->current().colorScheme == platform::ColorScheme::dark;
            return QApplication::palette().color(QPalette::Window).lightnessF() < 0.5;
        },
        // The value panels are not built yet: a click brings the main window forward.
        [&bridge](MenuBarValueKind, std::optional<QPoint>) { bridge.showMainWindow(); },
    };
    m_items = std::make_unique<MenuBarValueItems>(std::move(dependencies));
    MenuBarValueItems* items = m_items.get();
    const auto changed = [items] {
        items->changed();
    };
    if (statistics) {
        connect(statistics, &StatisticsController::snapshotChanged, this, changed);
        connect(statistics, &StatisticsController::historyChanged, this, changed);
        connect(statistics, &StatisticsController::preferencesChanged, this, changed);
        connect(statistics, &StatisticsController::monitoringStateChanged, this, changed);
    }
    if (battery) {
        connect(battery, &BatteryController::snapshotChanged, this, changed);
        connect(battery, &BatteryController::preferencesChanged, this, changed);
        connect(battery, &BatteryController::enabledChanged, this, changed);
    }
    connect(&interface, &InterfaceSettings::preferencesChanged, this, changed);
    if (appearance)
        appearance->onChanged(this, [items](const platform::AppearanceState&) { items->changed(); });
}

ValueItemsSurface::~ValueItemsSurface() = default;

bool ValueItemsSurface::isWired(MenuBarValueKind kind) {
    return MenuBarValueSwitches::isSystemKind(kind) || kind == MenuBarValueKind::battery;
}

bool ValueItemsSurface::isShown(const AppModel& model, MenuBarValueKind kind) {
    if (MenuBarValueSwitches::isSystemKind(kind)) {
        const StatisticsController* statistics = model.statistics();
        return statistics && MenuBarValueSwitches::isShown(kind, statistics->preferences()).value_or(false);
    }
    if (kind == MenuBarValueKind::battery) {
        const BatteryController* battery = model.batteryController();
        return battery && battery->preferences().showInMenuBar;
    }
    return false;
}

std::optional<QString> ValueItemsSurface::unavailableReason(const AppModel& model, MenuBarValueKind kind) {
    if (MenuBarValueSwitches::isSystemKind(kind)) {
        const StatisticsController* statistics = model.statistics();
        if (!statistics || !statistics->isEnabled())
            return QStringLiteral("System statistics are off");
        return std::nullopt;
    }
    if (kind == MenuBarValueKind::battery) {
        const BatteryController* battery = model.batteryController();
        if (!battery || !battery->isEnabled())
            return QStringLiteral("Battery monitoring is off");
        return std::nullopt;
    }
    return std::nullopt;
}

void ValueItemsSurface::setShown(AppModel& model, MenuBarValueKind kind, bool on) {
    if (MenuBarValueSwitches::isSystemKind(kind)) {
        if (StatisticsController* statistics = model.statistics())
            statistics->setPreferences(MenuBarValueSwitches::withShown(kind, on, statistics->preferences()));
    } else if (kind == MenuBarValueKind::battery) {
        if (BatteryController* battery = model.batteryController()) {
            BatteryPreferences preferences = battery->preferences();
            preferences.showInMenuBar = on;
            battery->setPreferences(preferences);
        }
    }
}

} // namespace talvorn
