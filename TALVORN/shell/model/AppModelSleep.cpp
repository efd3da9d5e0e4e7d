// The sleep diary's place in the application model: one recorder for the whole run, over the
// keep-awake controller, the shared battery reading and a watch of sleep and wake of its own.
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/power/battery/BatteryController.h"
#include "TALVORN/power/keepawake/KeepAwakeController.h"
#include "TALVORN/power/sleep/SleepDiagnosticsController.h"
#include "platform/Platform.h"
#include "platform/power/Power.h"
#include "platform/power/PowerAssertions.h"
#include "platform/power/PowerEvents.h"
#include "shared/BatteryReadCoordinator.h"

#include <QPointer>

namespace talvorn {

void AppModel::startSleepDiary() {
    if (!m_keepAwake || !m_platform.power)
        return;
    QPointer<AppModel> self(this);
    // The battery controller's last reading once it has one, else the shared reading reused while
    // younger than a minute, so events carry a fresh value; none while battery monitoring is off.
    auto battery = [self]() -> std::optional<BatterySnapshot> {
        if (!self || !self->isModuleOn(TalvornModule::battery))
            return std::nullopt;
        if (self->m_battery && self->m_battery->snapshot())
            return self->m_battery->snapshot();
        return self->batteryReadings().snapshot(60);
    };
    m_sleepDiagnostics = std::make_shared<SleepDiagnosticsController>(
        SleepDiagnosticsController::Dependencies{m_settingsStore.defaults(),
                                                 *m_keepAwake,
                                                 std::move(battery),
                                                 m_platform.power->diaryEvents.get(),
                                                 m_platform.power->assertions,
                                                 true,
                                                 {},
                                                 {}});
}

} // namespace talvorn
