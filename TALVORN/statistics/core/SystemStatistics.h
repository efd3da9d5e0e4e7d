#pragma once

#include "platform/sysstats/StatisticsRecords.h"
#include "platform/sysstats/SystemInformation.h"

#include <optional>

namespace talvorn {

// The system values of one read that are not counters: the machine's description (read rarely and
// cached), the kernel's verdicts on memory and heat (memory pressure from the pressure stall
// information, the thermal level from the thermal zones' trip points), and what the application itself
// costs.
struct SystemStatistics {
    using Pressure = platform::MemoryPressure;
    using Thermal = platform::ThermalLevel;

    std::optional<Pressure> pressure;
    std::optional<Thermal> thermal;
    // 1, 5 and 15 minutes; empty when unreadable.
    QList<double> loadAverages;
    platform::SystemInformation information;
    // Seconds on the sampler's monotonic clock at the start of the read.
    double uptime = 0;
    bool lowPowerMode = false;
    std::optional<quint64> ownFootprint;
    // Processor time since the previous read as a share of one processor (1.0 = one busy); absent
    // without a baseline within the last 15 seconds.
    std::optional<double> ownCPU;
    std::optional<quint64> ownDiskRead;
    std::optional<quint64> ownDiskWritten;
    // How long the read took until the system values were put together.
    double sampleMilliseconds = 0;
};

} // namespace talvorn
