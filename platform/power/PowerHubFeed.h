#pragma once

#include <QString>

namespace talvorn::platform {

class PowerHub;

// What feeds the power hub from the system: UPower's values (watched from `attach` on, since the power
// source reads them at any time), and, between `start` and `stop`, the supply folder, clock changes
// and sleep. It holds the hub's one sleep delay lock. Main thread only.
class PowerHubFeed {
public:
    virtual ~PowerHubFeed() = default;

    // Called once by the hub it feeds; the hub outlives the feed's use of it.
    virtual void attach(PowerHub& hub) = 0;
    // Starts the watches that run only while someone listens; false, with nothing started, when the
    // power source cannot be watched at all. May be called from within one of the feed's own reports.
    virtual bool start() = 0;
    virtual void stop() = 0;
    // Takes a delay lock against sleep carrying `reason`, replacing any lock held once it is granted.
    virtual void takeDelayLock(const QString& reason) = 0;
    virtual void releaseDelayLock() = 0;
};

} // namespace talvorn::platform
