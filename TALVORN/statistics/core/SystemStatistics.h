#pragma once

#include <optional>

namespace talvorn {

// The system's own verdicts on memory and heat: memory pressure from the kernel's pressure stall
// information, the thermal level from the thermal zones' trip points.
struct SystemStatistics {
    enum class Pressure { normal, warning, critical };
    enum class Thermal { nominal, fair, serious, critical };

    std::optional<Pressure> pressure;
    std::optional<Thermal> thermal;
};

} // namespace talvorn
