/*
 * Turns battery readings into a decision to hold or allow charging. usable() is a first test
 * without state; evaluate() also compares the reading with the previous one, applies the heat
 * limit before the charge band, and stores its decision, because the answer inside a band depends
 * on the last one.
 */
#include "Quorvel/ChargePolicy.h"

namespace quorvel {

namespace {

// Both ends count: a reading taken at this instant or exactly 30 s ago passes, and one from the
// future fails.
bool fresh(const QDateTime& capturedAt, const QDateTime& now) {
    return capturedAt.isValid() && capturedAt <= now && capturedAt.msecsTo(now) <= 30000;
}

} // namespace

void ChargePolicy::reset() {
    decision = ChargeDecision::system;
    thermalHold = false;
    lastSample.reset();
}

bool ChargePolicy::usable(const talvorn::BatterySnapshot& sample, const QDateTime& now, bool ready) {
    return ready && sample.isPresent == true && fresh(sample.capturedAt, now) && sample.isExternalPower == true &&
           sample.percentage && *sample.percentage >= 0 && *sample.percentage <= 100 && sample.temperatureCelsius &&
           *sample.temperatureCelsius >= -20 && *sample.temperatureCelsius <= 100;
}

std::optional<ChargeDecision> ChargePolicy::evaluate(const talvorn::BatterySnapshot& sample,
                                                     const talvorn::ChargeProfile& profile, bool topUp,
                                                     const QDateTime& now) {
    if (!profile.isAcceptable() || !fresh(sample.capturedAt, now) || (lastSample && sample.capturedAt < *lastSample) ||
        !sample.percentage || !sample.temperatureCelsius) {
        reset();
        return std::nullopt;
    }
    lastSample = sample.capturedAt;
    const int percentage = *sample.percentage;
    const int temperature = *sample.temperatureCelsius;
    const int maximum = profile.maximumTemperature;
    if (temperature >= maximum) {
        thermalHold = true;
        decision = ChargeDecision::holdCharging;
        return decision;
    }
    // With a maximum of 40, charging is held from 40 up, stays held at 39 and 38, and is released
    // at 37.
    if (temperature <= maximum - 3)
        thermalHold = false;
    else if (thermalHold) {
        decision = ChargeDecision::holdCharging;
        return decision;
    }
    const auto band = [&](bool hold, bool allow) -> ChargeDecision {
        if (hold)
            return decision = ChargeDecision::holdCharging;
        if (allow)
            return decision = ChargeDecision::allowCharging;
        // With a limit of 80 and resumeBelow of 75, a reading of 78 repeats the last decision, or
        // holds when there is none yet.
        if (decision == ChargeDecision::system)
            return decision = ChargeDecision::holdCharging;
        return decision;
    };
    if (topUp)
        return band(percentage == 100, percentage < 96);
    return band(percentage >= profile.limit, percentage <= profile.resumeBelow);
}

} // namespace quorvel
