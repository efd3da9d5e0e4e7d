#pragma once

#include "shared/BatterySnapshot.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

namespace talvorn {

// Shares one battery read between callers that ask within a short time. Create one per process and hand
// it to whoever reads the battery; `read` never fails and `uptime` is the system uptime in seconds.
//
// One lock serialises the reads and the cache, so a caller that arrives during a read waits for it
// (callers read off the main thread). `invalidate` takes no lock: it bumps a generation that the cache
// compares, so the main thread never waits for a read in progress, and a reading that was under way
// when it was called is never served from the cache afterwards.
class BatteryReadCoordinator final {
public:
    BatteryReadCoordinator(std::function<BatterySnapshot()> read, std::function<double()> uptime);

    // The cached reading while it is younger than `maxAge` seconds (and the clock did not run back);
    // otherwise a new read. A maximum age of 0 always reads anew.
    BatterySnapshot snapshot(double maxAge);
    // Drops the cached reading, so the next snapshot reads anew. Never blocks.
    void invalidate();

private:
    std::function<BatterySnapshot()> m_read;
    std::function<double()> m_uptime;
    std::atomic<quint64> m_generation{0};
    std::mutex m_lock;
    std::optional<BatterySnapshot> m_sample;
    quint64 m_sampleGeneration = 0;
    double m_sampleUptime = 0;
};

} // namespace talvorn
