/*
 * Turns a fan profile into target speeds for as long as its lease is kept up. A successful start
 * stores the profile and limits, renew pushes the deadline out, and evaluate compares readings
 * with the rules and remembers each curve-driven fan's last output for the next call. Evaluating
 * does not extend the lease. A halt during evaluation clears all state, so a new start is needed
 * before targets are given again.
 */
#include "Quorvel/FanRegulator.h"

#include <algorithm>
#include <cmath>

namespace quorvel {

bool FanRegulator::start(const QUuid& lease, const talvorn::FanProfile& newProfile,
                         const std::map<qint64, talvorn::FanLimits>& newLimits, double now) {
    // A held lease refuses every new start, even one from the same owner, until stop has run.
    if (owner || !std::isfinite(now) || now < 0 || newProfile.validationMessage(newLimits))
        return false;
    owner = lease;
    profile = newProfile;
    limits = newLimits;
    outputs.clear();
    deadline = now + 10;
    lastEvaluation = now;
    return true;
}

bool FanRegulator::renew(const QUuid& lease, double now) {
    // The deadline itself is already too late: a lease started at 100 can be renewed at 109.9 but
    // not at 110. A time before the last evaluation is refused as well.
    if (!owner || *owner != lease || !std::isfinite(now) || !lastEvaluation || *lastEvaluation > now || !(deadline > now))
        return false;
    deadline = now + 10;
    return true;
}

void FanRegulator::stop() {
    owner.reset();
    profile.reset();
    limits.clear();
    outputs.clear();
    deadline = 0;
    lastEvaluation.reset();
}

FanRegulator::Evaluation FanRegulator::evaluate(const std::map<QString, FanTemperature>& temperatures, bool allowed,
                                                double now) {
    if (!owner || !profile)
        return StopReason::inactive;
    const auto halt = [this](StopReason reason) -> Evaluation {
        stop();
        return reason;
    };
    if (!std::isfinite(now) || !lastEvaluation || now < *lastEvaluation)
        return halt(StopReason::clockChanged);
    if (!(deadline > now))
        return halt(StopReason::expired);
    if (!allowed)
        return halt(StopReason::competitor);
    if (profile->validationMessage(limits))
        return halt(StopReason::invalidProfile);
    double dt = now - *lastEvaluation;
    if (!(dt >= 0))
        dt = 0;
    // The cap bounds how far one call can lower a fan after a long gap: at 100 rpm per second, by
    // 500 rpm at most.
    dt = std::min(dt, 5.0);
    Targets targets;
    std::map<qint64, Output> next = outputs;
    for (const talvorn::FanControlRule& rule : profile->rules) {
        if (rule.mode == talvorn::FanControlRule::Mode::manual) {
            targets[rule.fanID] = rule.manualRPM;
            continue;
        }
        const auto reading = temperatures.find(rule.sensorID);
        if (reading == temperatures.end())
            return halt(StopReason::sensorUnavailable);
        const FanTemperature& t = reading->second;
        // A reading from the future or more than 5 seconds old counts as no sensor at all, and one
        // bad sensor halts the whole profile, not just its fan.
        if (!std::isfinite(t.celsius) || t.celsius < 0 || t.celsius >= 130 || !std::isfinite(t.measuredUptime) ||
            t.measuredUptime > now || now - t.measuredUptime > 5)
            return halt(StopReason::sensorUnavailable);
        const auto curve = rule.curveRPM(t.celsius);
        if (!curve)
            return halt(StopReason::sensorUnavailable);
        Output output{t.celsius, *curve};
        if (const auto previous = next.find(rule.fanID); previous != next.end()) {
            const Output& before = previous->second;
            // A rising curve is followed at once; only a fall is held back. Say the last output
            // was 3000 rpm at 60 degrees, with hysteresis 5 and a curve now asking for 2000. At 56
            // degrees the output stays; at 55, with 100 rpm per second and 2 seconds gone, it
            // drops to 2800. The 60 is kept as reference until the curve is reached, otherwise the
            // band would start anew at each step and stall the descent.
            if (before.rpm > *curve) {
                if (t.celsius > before.temperature - rule.hysteresis) {
                    output = before;
                } else {
                    const double ramped = std::max(*curve, before.rpm - rule.decreaseRPMPerSecond * dt);
                    output = ramped > *curve ? Output{before.temperature, ramped} : Output{t.celsius, *curve};
                }
            }
        }
        targets[rule.fanID] = output.rpm;
        next[rule.fanID] = output;
    }
    outputs = std::move(next);
    lastEvaluation = now;
    return targets;
}

} // namespace quorvel
