#pragma once

#include "platform/power/PowerBuses.h"
#include "platform/power/PowerHubFeed.h"
#include "platform/power/PowerSupplySysfs.h"

#include <chrono>
#include <memory>
#include <vector>

class QTimer;

namespace talvorn::platform {

// The power hub's feed on a Linux session:
// - UPower's PropertiesChanged on the manager and the display device, and one GetAll of each whenever
//   UPower comes onto the bus (its values are dropped when it leaves, as a restart does);
// - a look at the supply and thermal folders every few seconds, so a machine without UPower still
//   notices the adapter;
// - a timerfd on the wall clock with cancel-on-set, which the kernel wakes whenever the clock is set;
//   a burst of such wake-ups is looked at once;
// - logind's PrepareForSleep, and the delay lock (logind waits for it to be let go);
// - the application's aboutToQuit.
class PowerHubFeedLinux final : public PowerHubFeed {
public:
    PowerHubFeedLinux(PowerBuses buses, QString sysRoot);
    ~PowerHubFeedLinux() override;

    PowerHubFeedLinux(const PowerHubFeedLinux&) = delete;
    PowerHubFeedLinux& operator=(const PowerHubFeedLinux&) = delete;

    void attach(PowerHub& hub) override;
    bool start() override;
    void stop() override;
    void takeDelayLock(const QString& reason) override;
    void releaseDelayLock() override;

    // Wall-clock time minus boot time (which counts sleep), as the hub compares it.
    static std::chrono::nanoseconds wallOffset();

private:
    struct Bus;
    struct Running;

    // Asks UPower for all its values; an answer from before UPower last came or went is dropped.
    void fetchUPower();
    // Finds this process's login session and tells the hub when it stops being the active one.
    void watchSession();

    PowerBuses m_buses;
    PowerSupplySysfs m_sysfs;
    PowerHub* m_hub = nullptr;
    std::unique_ptr<Bus> m_bus;
    std::unique_ptr<Running> m_running;
    // Watches that stopped, kept until the next turn of the event loop (one may be emitting as it
    // stops) and in any case no longer than the feed: after the application's last turn nothing
    // would come back to delete them.
    std::vector<std::unique_ptr<Running>> m_retired;
    std::unique_ptr<QTimer> m_reaper;
    quint64 m_lockGeneration = 0;
    quint64 m_upowerGeneration = 0;
};

} // namespace talvorn::platform
