/*
 * Judges from successive readings whether a fan accepted a written target and whether its speed
 * then follows. Both observers are fed by the caller with readings and times that must not run
 * backwards, and neither touches hardware or a clock. A failure is final: later calls keep
 * reporting it, so a new attempt needs a new observation.
 */
#include "Quorvel/FanTargetObservation.h"

#include <algorithm>
#include <cmath>

namespace quorvel {

std::optional<FanTargetObservation> FanTargetObservation::make(double requested, talvorn::FanLimits limits,
                                                               double startedAt) {
    if (!std::isfinite(requested) || !std::isfinite(limits.minimum) || !std::isfinite(limits.maximum) ||
        !(limits.minimum > 0) || limits.maximum > 30000 || requested < limits.minimum || requested > limits.maximum ||
        !std::isfinite(startedAt) || startedAt < 0 || !std::isfinite(startedAt + 2))
        return std::nullopt;
    FanTargetObservation observation;
    observation.requested = requested;
    observation.limits = limits;
    observation.startedAt = startedAt;
    observation.lastReadingAt = startedAt;
    return observation;
}

FanTargetObservation::Outcome FanTargetObservation::observe(double mode, double target, double actual, double now) {
    if (failure)
        return Outcome::failed;
    const auto fail = [&](Failure kind) {
        failure = kind;
        lastReadingAt = now;
        return Outcome::failed;
    };
    if (!std::isfinite(now) || now < lastReadingAt)
        return fail(Failure::clockChanged);
    lastReadingAt = now;
    // The measured speed may overshoot the maximum by 5 %, but by no less than 200 rpm: a 6000 rpm
    // fan may read 6300, a 3000 rpm fan 3200.
    const double tolerance = std::max(limits.maximum * 0.05, 200.0);
    if (!std::isfinite(mode) || !std::isfinite(target) || !std::isfinite(actual) || target < limits.minimum ||
        target > limits.maximum || !std::isfinite(limits.maximum) || !(limits.maximum > 0) || actual < 0 ||
        actual > limits.maximum + tolerance)
        return fail(Failure::invalidReading);
    if (mode != 1)
        return fail(Failure::modeChanged);
    const bool matches = std::fabs(target - requested) < 1;
    // Once confirmed there is no grace period: a single reading with another target ends the
    // observation.
    if (confirmed) {
        if (matches)
            return Outcome::confirmed;
        firstMatchingAt.reset();
        return fail(Failure::targetChanged);
    }
    // The time limit is checked before the match, so a target that first fits at 2 seconds is too
    // late.
    if (now - startedAt >= 2)
        return fail(Failure::timedOut);
    // A mismatch discards the time already matched, so the 0.1 second must be unbroken from one
    // matching reading to a later one.
    if (!matches) {
        firstMatchingAt.reset();
        return Outcome::pending;
    }
    if (!firstMatchingAt) {
        firstMatchingAt = now;
        return Outcome::pending;
    }
    if (now - *firstMatchingAt >= 0.1) {
        confirmed = true;
        return Outcome::confirmed;
    }
    return Outcome::pending;
}

// The caller sets bestError to the starting distance from the request and lastProgressAt to the
// starting time; with bestError at 0, no approach could count as progress.
bool FanResponseObservation::observe(double actual, double now) {
    if (failed)
        return false;
    if (!std::isfinite(actual) || actual < 0 || !std::isfinite(now) || now < lastReadingAt) {
        failed = true;
        return false;
    }
    lastReadingAt = now;
    if (!hasResponded && now - startedAt >= 30) {
        failed = true;
        return false;
    }
    const double error = std::fabs(actual - requested);
    const double tolerance = std::max(requested * 0.05, 200.0);
    if (error <= tolerance) {
        hasResponded = true;
        lastProgressAt = now;
        return true;
    }
    if (hasResponded) {
        // After the first arrival, leaving the band is tolerated for less than 5 seconds, but a
        // collapse fails at once: for a request of 3000 rpm, any reading below 1500.
        if (actual < std::max(requested / 2, 500.0) || now - lastProgressAt >= 5)
            failed = true;
        return !failed;
    }
    if (now - lastProgressAt >= 5) {
        failed = true;
        return false;
    }
    // Gains are measured from the best error that last counted, so small steps add up. For a
    // request of 3000 rpm the step is 50: from an error of 1000, 960 changes nothing and 950
    // restarts the 5 seconds.
    if (bestError - error >= std::max(requested * 0.01, 50.0)) {
        bestError = error;
        lastProgressAt = now;
    }
    return true;
}

} // namespace quorvel
