#pragma once

#include "shared/FanProfile.h"

#include <optional>

namespace quorvel {

// Proves that a fan took over a written target: it must read back in forced mode within 1 rpm of the
// request for 0.1 second, within 2 seconds of the write, and keep it afterwards.
struct FanTargetObservation {
    enum class Failure { clockChanged, invalidReading, modeChanged, timedOut, targetChanged };
    enum class Outcome { pending, confirmed, failed };

    double requested = 0;
    talvorn::FanLimits limits;
    double startedAt = 0;
    double lastReadingAt = 0;
    std::optional<double> firstMatchingAt;
    bool confirmed = false;
    std::optional<Failure> failure;

    static std::optional<FanTargetObservation> make(double requested, talvorn::FanLimits limits, double startedAt);
    Outcome observe(double mode, double target, double actual, double now);
};

// Proves that the measured speed follows a written target: within 30 seconds, closing in by at least 1 %
// of the request or 50 rpm every 5 seconds, then staying in the band.
struct FanResponseObservation {
    double requested = 0;
    double startedAt = 0;
    double bestError = 0;
    double lastProgressAt = 0;
    double lastReadingAt = 0;
    bool failed = false;
    bool hasResponded = false;

    bool observe(double actual, double now);
};

} // namespace quorvel
