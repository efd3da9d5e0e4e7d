#pragma once

#include "TALVORN/vocabulary/CPUTicks.h"

#include <QList>
#include <optional>

namespace talvorn {

// Processor load between two readings of the tick counters.
struct CPULoad {
    // Share of all ticks spent in user and nice time.
    double user = 0;
    // Share of all ticks spent in system time.
    double system = 0;
    // Busy share of each processor.
    QList<double> cores;

    // None when either reading is absent or empty, their lengths differ, or some processor counted no
    // tick in between.
    static std::optional<CPULoad> between(const std::optional<QList<CPUTicks>>& previous,
                                          const std::optional<QList<CPUTicks>>& current);
};

} // namespace talvorn
