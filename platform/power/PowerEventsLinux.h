#pragma once

#include "platform/power/PowerBuses.h"
#include "platform/power/PowerEvents.h"
#include "platform/power/PowerSupplySysfs.h"

#include <memory>

namespace talvorn::platform {

// The power events of a Linux session:
// - the power source: UPower's change signals, and a look at /sys/class/power_supply every few
//   seconds, so a machine without UPower still notices the adapter; the thermal zones on the same tick;
// - clock changes: a timerfd on the wall clock with cancel-on-set, which the kernel wakes whenever
//   the clock is set;
// - sleep and wake: logind's PrepareForSleep, with a delay lock held while running, so the owner has
//   ended everything before the system goes down (logind waits for the lock to be let go);
// - quit: the application's aboutToQuit.
class PowerEventsLinux final : public PowerEvents {
public:
    // `delayReason` is what logind shows for the delay lock.
    explicit PowerEventsLinux(PowerBuses buses = {}, QString sysRoot = QStringLiteral("/"),
                              QString delayReason = QStringLiteral("End keep-awake sessions before sleep"));
    ~PowerEventsLinux() override;

    PowerEventsLinux(const PowerEventsLinux&) = delete;
    PowerEventsLinux& operator=(const PowerEventsLinux&) = delete;

    void setOnEvent(Handler handler) override;
    bool start() override;
    void stop() override;
    bool isRunning() const override;

private:
    struct Running;

    void deliver(PowerEvent event) const;
    void prepareForSleep(bool sleeping);
    void takeDelayLock();

    PowerBuses m_buses;
    PowerSupplySysfs m_sysfs;
    QString m_delayReason;
    Handler m_onEvent;
    std::unique_ptr<Running> m_running;
};

} // namespace talvorn::platform
