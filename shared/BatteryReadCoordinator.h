#pragma once

#include "shared/BatterySnapshot.h"

#include <functional>
#include <mutex>
#include <optional>

namespace talvorn {

// Shares one battery read between callers that ask within a short time. Create one per process and hand
// it to whoever reads the battery; `read` never fails and `uptime` is the system uptime in seconds.
class BatteryReadCoordinator final {
public:
    BatteryReadCoordinator(std::function<BatterySnapshot()> read, std::function<double()> uptime);

    // The cached reading while it is younger than `maxAge` seconds (and the clock did not run back);
    // otherwise a new read. A maximum age of 0 always reads anew.
    BatterySnapshot snapshot(double maxAge);
    // Drops the cached reading, so the next snapshot reads anew.
    void invalidate();

private:
    std::function<BatterySnapshot()> m_read;
    std::function<double()> m_uptime;
    std::mutex m_lock;
    std::optional<BatterySnapshot> m_sample;
    double m_sampleUptime = 0;
};

} // namespace talvorn
