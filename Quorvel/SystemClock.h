#pragma once

#include "Quorvel/HelperClock.h"

namespace quorvel {

// CLOCK_BOOTTIME, CLOCK_MONOTONIC and the system's wall clock.
class SystemClock final : public HelperClock {
public:
    double continuous() override;
    double uptime() override;
    QDateTime now() override;
};

} // namespace quorvel
