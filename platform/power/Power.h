#pragma once

#include "platform/power/PowerBuses.h"

#include <QString>
#include <memory>

namespace talvorn::platform {

class KeepAwake;
class PowerEvents;
class PowerSource;
class ContinuousClock;
class ProcessExits;
class UserProcesses;
class SystemReadings;
class BatteryUPowerClient;
class BluetoothBatteries;
class PowerAssertions;
class PowerHub;
class PowerProfiles;
class XcbEventDispatcher;

// The facilities keep-awake works through: the lock that holds the machine awake, the events that
// make it look again, the power supply and thermal state, the clocks, and the processes it may follow.
// Main thread, except `processes` and `readings`, which any thread may read.
struct Power {
    Power();
    Power(Power&&) noexcept;
    Power& operator=(Power&&) noexcept;
    ~Power();

    std::unique_ptr<KeepAwake> keepAwake;
    // The one source of power truth that `source`, `events`, `batteryEvents` and `diaryEvents` share:
    // it merges what the system reports before any of them hears of it, and tells them in that order.
    // Null where the facilities were built by hand (tests of a single subscriber).
    std::shared_ptr<PowerHub> hub;
    std::unique_ptr<PowerEvents> events;
    std::unique_ptr<PowerSource> source;
    std::unique_ptr<ContinuousClock> clock;
    std::unique_ptr<ProcessExits> processExits;
    std::shared_ptr<UserProcesses> processes;
    // What system conditions sample; any thread.
    std::shared_ptr<SystemReadings> readings;
    // The battery module's sleep, wake, power and clock events (the keep-awake controller owns
    // `events`); told after keep-awake.
    std::unique_ptr<PowerEvents> batteryEvents;
    // UPower's battery facts; called from the battery reader's executor only.
    std::shared_ptr<BatteryUPowerClient> upower;
    // Battery levels of Bluetooth accessories.
    std::shared_ptr<BluetoothBatteries> bluetoothBatteries;
    // The sleep diary's watch of sleep, wake, clock changes and quitting; told last, so sessions that
    // end on a sleep or a quit are written down before it. The hub's delay lock holds the sleep until
    // it is written down. Null where nothing can be watched.
    std::unique_ptr<PowerEvents> diaryEvents;
    // The statistics controller's sleep, wake and clock events; told after the diary.
    std::unique_ptr<PowerEvents> statisticsEvents;
    // Software dimming's sleep events: a sleep clears every overlay.
    std::unique_ptr<PowerEvents> displaysEvents;
    // The microphone's sleep events, running only while a hold stands: a sleep puts the mute back.
    std::unique_ptr<PowerEvents> microphoneEvents;
    // A running profile's sleep and session events, running only while a profile runs: a sleep waits
    // until its audio routes are back.
    std::unique_ptr<PowerEvents> profileEvents;
    // The hang watchdog's and the update checks' wake; told last.
    std::unique_ptr<PowerEvents> maintenanceEvents;
    // The locks processes hold against sleep; any thread.
    std::shared_ptr<PowerAssertions> assertions;
    // The power profile the desktop's power-profile service runs; followed on the main thread, read
    // from any thread. Null where nothing follows one.
    std::shared_ptr<PowerProfiles> profiles;
    // The folder under which /sys/class/power_supply and /sys/class/thermal are read ("/" on a real
    // machine); every reader of the power supply takes it, so a fixture tree replaces the machine's.
    QString sysRoot = QStringLiteral("/");

    // A testing aid: when set, the folder under which the power supply and thermal readers look for
    // sys/class/…, so the real program can be tried on a fixture tree without a laptop.
    static constexpr const char* sysRootVariable = "TALVORN_SYSFS_ROOT";

    // The Linux backends (logind, UPower, power-profiles-daemon and sysfs, timerfds, pidfds, /proc, BlueZ); the sysfs root
    // from `sysRootVariable`, else "/". `x11`, the shared X connection where there is one, holds the X
    // server's screen saver while a session keeps the display on.
    static Power probe(const PowerBuses& buses = {}, std::shared_ptr<XcbEventDispatcher> x11 = {});
    // The subscribers' channels of `hub`, as probe makes them.
    void subscribe(const std::shared_ptr<PowerHub>& powerHub);
};

} // namespace talvorn::platform
