#include "platform/power/Power.h"

#include "platform/power/BatteryUPowerClient.h"
#include "platform/power/BluetoothBatteriesBlueZ.h"
#include "platform/power/ContinuousClockLinux.h"
#include "platform/power/KeepAwakeLogind.h"
#include "platform/power/PowerAssertionsLogind.h"
#include "platform/power/PowerEventsLinux.h"
#include "platform/power/PowerSourceLinux.h"
#include "platform/power/ProcessExitsPidfd.h"
#include "platform/power/SystemReadingsLinux.h"
#include "platform/power/UserProcessesProc.h"

namespace talvorn::platform {

Power::Power() = default;
Power::Power(Power&&) noexcept = default;
Power& Power::operator=(Power&&) noexcept = default;
Power::~Power() = default;

Power Power::probe(const PowerBuses& buses) {
    Power power;
    power.keepAwake = std::make_unique<KeepAwakeLogind>(buses);
    power.events = std::make_unique<PowerEventsLinux>(buses);
    power.source = std::make_unique<PowerSourceLinux>(buses);
    power.clock = std::make_unique<ContinuousClockLinux>();
    power.processExits = std::make_unique<ProcessExitsPidfd>();
    power.processes = std::make_shared<UserProcessesProc>();
    power.readings = std::make_shared<SystemReadingsLinux>(buses);
    power.batteryEvents = std::make_unique<PowerEventsLinux>(buses);
    power.upower = std::make_shared<BatteryUPowerClient>(buses.system);
    power.bluetoothBatteries = std::make_shared<BluetoothBatteriesBlueZ>(buses.system);
    power.diaryEvents = std::make_unique<PowerEventsLinux>(buses, QStringLiteral("/"),
                                                           QStringLiteral("Note the sleep in the sleep diary"));
    power.assertions = std::make_shared<PowerAssertionsLogind>(buses);
    return power;
}

} // namespace talvorn::platform
