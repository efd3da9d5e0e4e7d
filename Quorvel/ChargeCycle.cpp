#include "Quorvel/ChargeCycle.h"

#include <cmath>

namespace quorvel {

namespace {

using Outcome = ChargeCycle::Step::Outcome;

ChargeCycle::Step stop(const char* message) { return {Outcome::stop, QString::fromUtf8(message)}; }

} // namespace

ChargeCycle ChargeCycle::start(Kind kind, int target, double uptime) {
    ChargeCycle cycle;
    cycle.kind = kind;
    cycle.target = target;
    cycle.lastTime = uptime;
    cycle.deadline = uptime + (kind == Kind::discharge ? 14400.0 : 43200.0);
    cycle.phase = kind == Kind::discharge ? Phase::discharging : Phase::chargingFull;
    return cycle;
}

ChargeCycle::Step ChargeCycle::advance(const talvorn::BatterySnapshot& sample, const QDateTime& now,
                                       int maximumTemperature, double uptime) {
    if (!std::isfinite(uptime) || uptime < lastTime || uptime >= deadline)
        return stop("The cycle ended at its time limit or after a clock interruption.");
    lastTime = uptime;
    const bool confirmed =
        sample.isPresent == true && sample.adapterPhysicallyConnected == true && sample.capturedAt.isValid() &&
        sample.capturedAt <= now && sample.capturedAt.msecsTo(now) <= 30000 && sample.hardwareUpdatedAt &&
        *sample.hardwareUpdatedAt <= now.addSecs(1) && sample.hardwareUpdatedAt->msecsTo(now) <= 120000 &&
        sample.percentage && *sample.percentage >= 20 && *sample.percentage <= 100 && sample.temperatureCelsius &&
        *sample.temperatureCelsius >= -20 && *sample.temperatureCelsius < maximumTemperature;
    if (!confirmed)
        return stop("The cycle stopped because power, battery level, temperature, or fresh readings could not be confirmed.");
    const int percentage = *sample.percentage;
    switch (phase) {
    case Phase::chargingFull:
    case Phase::chargingAgain:
        if (!sample.hardwareFullyCharged)
            return phase == Phase::chargingFull ? stop("This battery does not report a full-charge confirmation.")
                                                : stop("Full-charge confirmation became unavailable.");
        if (percentage < 100 || !*sample.hardwareFullyCharged)
            return {Outcome::allowCharging, {}};
        if (phase == Phase::chargingFull) {
            phase = Phase::discharging;
            return {Outcome::discharge, {}};
        }
        phase = Phase::resting;
        restDeadline = uptime + 3600.0;
        return {Outcome::holdCharging, {}};
    case Phase::discharging:
        if (percentage > target)
            return {Outcome::discharge, {}};
        if (kind == Kind::discharge) {
            phase = Phase::returning;
            returningSince = now;
        } else {
            phase = Phase::chargingAgain;
        }
        return {Outcome::allowCharging, {}};
    case Phase::resting:
        if (restDeadline && uptime < *restDeadline)
            return {Outcome::holdCharging, {}};
        return {Outcome::complete, {}};
    case Phase::returning:
        if (sample.isExternalPower == true && returningSince && *sample.hardwareUpdatedAt >= *returningSince)
            return {Outcome::complete, {}};
        if (returningSince && returningSince->msecsTo(now) > 120000)
            return stop("The adapter was restored, but fresh external-power confirmation did not arrive.");
        return {Outcome::allowCharging, {}};
    }
    return {Outcome::allowCharging, {}};
}

talvorn::ChargeCycleProgress ChargeCycle::progress(double uptime) const {
    const double end = restDeadline.value_or(deadline);
    const double remaining = end - uptime;
    int seconds = 0;
    if (std::isfinite(remaining))
        seconds = remaining >= 43200.0 ? 43200 : int(std::ceil(std::max(remaining, 0.0)));
    return {kind, phase, target, seconds};
}

} // namespace quorvel
