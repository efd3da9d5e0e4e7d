/*
 * Decides, for one lease at a time, whether the battery charges, holds, discharges or is left to
 * the system. begin() grants the lease and renew() extends it; decide() checks lease and clock
 * first, then advances a running cycle, or else applies the top-up deadline and the policy. A
 * session is closed through end(), which keeps the profile and sets a general reason, so callers
 * with a more exact reason must set it afterwards.
 */
#include "Quorvel/ChargeSession.h"

#include <cmath>

namespace quorvel {

namespace {

bool validUptime(double uptime) { return std::isfinite(uptime) && uptime >= 0; }

} // namespace

void ChargeSession::end() {
    if (cycle)
        lastCycleMessage = QStringLiteral("Cycle stopped. Charging control was returned to the system.");
    cycle.reset();
    if (topUpDeadline) {
        topUpDeadline.reset();
        lastTopUpEnd = TopUpEnd::interrupted;
    }
    lease.reset();
    lastUptime.reset();
    policy.reset();
    endReason = EndReason::stopped;
}

std::optional<ChargeSession::Lease> ChargeSession::begin(double uptime, bool allowed) {
    if (lease || !allowed || !profile.isAcceptable() || !validUptime(uptime))
        return std::nullopt;
    lease = Lease{QUuid::createUuid(), uptime + 30.0};
    lastUptime = uptime;
    endReason.reset();
    policy.reset();
    return lease;
}

// Needs a lease, since it dereferences it; both callers check first. A lease begun at 100 holds at
// 129.9 and ends at 130, and an uptime below the last one seen ends it too.
bool ChargeSession::clockHolds(double uptime) {
    if (!validUptime(uptime) || (lastUptime && uptime < *lastUptime)) {
        end();
        endReason = EndReason::clockChanged;
        return false;
    }
    if (uptime >= lease->expiresAt) {
        end();
        endReason = EndReason::expired;
        return false;
    }
    lastUptime = uptime;
    return true;
}

bool ChargeSession::isLeaseActive(double uptime) {
    if (!lease)
        return false;
    return clockHolds(uptime);
}

bool ChargeSession::renew(const QUuid& id, double uptime) {
    // The id is tested first, so a call with another id cannot end the lease through
    // isLeaseActive().
    if (!matches(id) || !isLeaseActive(uptime))
        return false;
    lease->expiresAt = uptime + 30.0;
    return true;
}

bool ChargeSession::startTopUp(const QUuid& id, double uptime, double duration) {
    if (cycle || !matches(id) || !isLeaseActive(uptime) || topUpDeadline)
        return false;
    // One minute to one day, both included. NaN would slip through the two comparisons, hence
    // isfinite().
    if (!std::isfinite(duration) || duration < 60 || duration > 86400)
        return false;
    topUpDeadline = uptime + duration;
    lastTopUpEnd.reset();
    policy.decision = ChargeDecision::system;
    return true;
}

void ChargeSession::cancelTopUp(const QUuid& id) {
    if (!matches(id) || !topUpDeadline)
        return;
    topUpDeadline.reset();
    lastTopUpEnd = TopUpEnd::cancelled;
    policy.decision = ChargeDecision::system;
}

bool ChargeSession::select(const talvorn::ChargeProfile& newProfile, const QUuid& id, double uptime) {
    if (cycle || !matches(id) || !newProfile.isAcceptable() || !isLeaseActive(uptime))
        return false;
    if (topUpDeadline) {
        topUpDeadline.reset();
        lastTopUpEnd = TopUpEnd::profileChanged;
    }
    profile = newProfile;
    // Only the decision is cleared: thermalHold and lastSample carry over, so choosing a profile
    // does not by itself lift a heat hold.
    policy.decision = ChargeDecision::system;
    return true;
}

ChargeDecision ChargeSession::decide(const talvorn::BatterySnapshot& sample, const QDateTime& now, bool ready,
                                     double uptime) {
    if (!lease)
        return ChargeDecision::system;
    if (!clockHolds(uptime))
        return ChargeDecision::system;
    if (cycle) {
        if (!ready) {
            end();
            return ChargeDecision::system;
        }
        ChargeCycle stepped = *cycle;
        const ChargeCycle::Step step = stepped.advance(sample, now, profile.maximumTemperature, uptime);
        cycle = stepped;
        switch (step.outcome) {
        case ChargeCycle::Step::Outcome::allowCharging:
            return ChargeDecision::allowCharging;
        case ChargeCycle::Step::Outcome::holdCharging:
            return ChargeDecision::holdCharging;
        case ChargeCycle::Step::Outcome::discharge:
            return ChargeDecision::discharge;
        case ChargeCycle::Step::Outcome::complete:
            // A completed cycle does not return: the same call goes on to the normal policy, with
            // no earlier decision carried over.
            cycle.reset();
            lastCycleMessage = QStringLiteral("Cycle complete. Your charging profile is active again.");
            policy.decision = ChargeDecision::system;
            break;
        case ChargeCycle::Step::Outcome::stop:
            // end() writes its own message for a running cycle, so the step's message must be
            // stored after it.
            end();
            lastCycleMessage = step.message;
            return ChargeDecision::system;
        }
    }
    if (!ChargePolicy::usable(sample, now, ready)) {
        end();
        endReason = EndReason::unavailable;
        return ChargeDecision::system;
    }
    if (topUpDeadline) {
        std::optional<TopUpEnd> ended;
        // A top-up started at 1000 for 3600 s ends at 4600 as timed out, even at 100 percent.
        // Clearing the deadline makes evaluate() below use the profile's band in this same call.
        if (uptime >= *topUpDeadline)
            ended = TopUpEnd::timedOut;
        else if (sample.percentage == 100)
            ended = TopUpEnd::full;
        if (ended) {
            topUpDeadline.reset();
            lastTopUpEnd = ended;
            policy.decision = ChargeDecision::system;
        }
    }
    const auto decision = policy.evaluate(sample, profile, topUpDeadline.has_value(), now);
    if (!decision) {
        policy.reset();
        end();
        endReason = EndReason::unavailable;
        return ChargeDecision::system;
    }
    return *decision;
}

} // namespace quorvel
