/*
 * Assembles the Linux implementations of the power services into one Power value. probe() creates
 * the hub first and subscribes the parts of the program that react to sleep, then builds the
 * remaining services from the same bus addresses and system root.
 */
#include "platform/power/Power.h"

#include "platform/power/BatteryUPowerClient.h"
#include "platform/power/BluetoothBatteriesBlueZ.h"
#include "platform/power/ContinuousClockLinux.h"
#include "platform/power/DisplayAwakeXcb.h"
#include "platform/power/KeepAwakeLogind.h"
#include "platform/power/PowerAssertionsLogind.h"
#include "platform/power/PowerHub.h"
#include "platform/power/PowerHubFeedLinux.h"
#include "platform/power/PowerProfilesDBus.h"
#include "platform/power/PowerSourceLinux.h"
#include "platform/power/ProcessExitsPidfd.h"
#include "platform/power/SystemReadingsLinux.h"
#include "platform/power/UserProcessesProc.h"

namespace talvorn::platform {

// Defaulted here, where the full types of the services are included: destroying a unique_ptr needs
// the complete type behind it.
Power::Power() = default;
Power::Power(Power&&) noexcept = default;
Power& Power::operator=(Power&&) noexcept = default;
Power::~Power() = default;

void Power::subscribe(const std::shared_ptr<PowerHub>& powerHub) {
    // Stored before the subscriptions because they are made through this member, and probe() later
    // hands it to the power source.
    hub = powerHub;
    // The subscribers are kept apart, each with its own subscription and a text saying what it
    // does around sleep.
    events = hub->subscribe(PowerHub::Subscriber::keepAwake, QStringLiteral("End keep-awake sessions"));
    batteryEvents = hub->subscribe(PowerHub::Subscriber::battery, QStringLiteral("Pause battery sampling"));
    diaryEvents = hub->subscribe(PowerHub::Subscriber::diary, QStringLiteral("Note the sleep in the sleep diary"));
    statisticsEvents = hub->subscribe(PowerHub::Subscriber::statistics, QStringLiteral("Pause system statistics"));
    displaysEvents = hub->subscribe(PowerHub::Subscriber::displays, QStringLiteral("Clear software dimming"));
    microphoneEvents = hub->subscribe(PowerHub::Subscriber::microphone, QStringLiteral("Put the microphone's mute back"));
    profileEvents = hub->subscribe(PowerHub::Subscriber::profiles, QStringLiteral("Put a profile's audio routes back"));
    maintenanceEvents = hub->subscribe(PowerHub::Subscriber::maintenance, QStringLiteral("Note the wake for the hang watchdog and the update checks"));
}

Power Power::probe(const PowerBuses& buses, std::shared_ptr<XcbEventDispatcher> x11) {
    Power power;
    // The default applies when the variable is unset; one set to an empty string is taken as it
    // is.
    const QString sysRoot = qEnvironmentVariable(sysRootVariable, QStringLiteral("/"));
    power.sysRoot = sysRoot;
    // Must come before the power source is built, which would otherwise receive a null hub.
    power.subscribe(std::make_shared<PowerHub>(std::make_unique<PowerHubFeedLinux>(buses, sysRoot),
                                               &PowerHubFeedLinux::wallOffset));
    // Building this connects to the buses and starts its watchers, but takes no lock until
    // begin(). `x11` is moved away here and may be null, in which case the display hold is simply
    // not offered.
    power.keepAwake = std::make_unique<KeepAwakeLogind>(buses, std::make_unique<DisplayAwakeXcb>(std::move(x11)));
    power.source = std::make_unique<PowerSourceLinux>(power.hub, sysRoot);
    power.clock = std::make_unique<ContinuousClockLinux>();
    power.processExits = std::make_unique<ProcessExitsPidfd>();
    power.processes = std::make_shared<UserProcessesProc>();
    power.readings = std::make_shared<SystemReadingsLinux>(buses);
    // This client, like the Bluetooth and profile ones below, needs just the system bus address,
    // while the others that use a bus get the whole set.
    power.upower = std::make_shared<BatteryUPowerClient>(buses.system);
    power.bluetoothBatteries = std::make_shared<BluetoothBatteriesBlueZ>(buses.system);
    power.assertions = std::make_shared<PowerAssertionsLogind>(buses);
    power.profiles = std::make_shared<PowerProfilesDBus>(buses.system);
    return power;
}

} // namespace talvorn::platform
