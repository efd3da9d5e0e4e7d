#pragma once

#include "platform/sysstats/StatisticsRecords.h"

#include <optional>

namespace talvorn {

// The system's own verdicts on memory and heat: memory pressure from the kernel's pressure stall
// information, the thermal level from the thermal zones' trip points.
struct SystemStatistics {
    using Pressure = platform::MemoryPressure;
    using Thermal = platform::ThermalLevel;

    std::optional<Pressure> pressure;
    std::optional<Thermal> thermal;
    // 1, 5 and 15 minutes; empty when unreadable.
    QList<double> loadAverages;
};

} // namespace talvorn
