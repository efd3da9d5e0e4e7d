/*
 * Checks when charging is allowed, held, or handed back to the system, mostly by probing the
 * values on either side of each boundary. The policy tests feed battery readings straight to the
 * evaluator, while the session tests go through a lease that can also carry a top-up or a cycle.
 * Evaluators, sessions and cycles remember earlier calls, so the order of the expectations inside
 * a test matters. Two clocks are in play: a fixed calendar time dates the readings, and plain
 * seconds drive leases, top-ups and cycles.
 */
#include "Quorvel/ChargeCycle.h"
#include "Quorvel/ChargePolicy.h"
#include "Quorvel/ChargeSession.h"

#include <gtest/gtest.h>

using namespace quorvel;
using talvorn::BatterySnapshot;
using talvorn::ChargeProfile;

namespace {

// Fixed so that reading ages are exact; tests move the seconds argument instead, which keeps
// readings fresh even when a cycle is hours along.
const QDateTime now(QDate(2026, 4, 1), QTime(10, 0), Qt::UTC);

// Builds a plugged-in reading captured ageSeconds before now, so a negative age puts it in the
// future. The defaults are meant to pass every check, leaving each test to spoil one value.
BatterySnapshot reading(int percentage, int temperature = 30, int ageSeconds = 0) {
    BatterySnapshot s;
    s.capturedAt = now.addSecs(-ageSeconds);
    s.isPresent = true;
    s.isExternalPower = true;
    s.adapterPhysicallyConnected = true;
    s.percentage = percentage;
    s.temperatureCelsius = temperature;
    s.hardwareUpdatedAt = s.capturedAt;
    // The full flag follows the percentage, so only a reading of 100 confirms a full charge unless
    // a test changes it.
    s.hardwareFullyCharged = percentage == 100;
    return s;
}

} // namespace

TEST(ChargePolicy, HoldsAtTheLimitAndResumesAtTheLowerBound) {
    ChargePolicy policy;
    const ChargeProfile profile{80, 75, 40};
    const auto at = [&](int percentage) { return policy.evaluate(reading(percentage), profile, false, now); };
    EXPECT_EQ(at(70), ChargeDecision::allowCharging);
    EXPECT_EQ(at(79), ChargeDecision::allowCharging);
    EXPECT_EQ(at(80), ChargeDecision::holdCharging);
    // Between the bounds the previous decision stands: 76 holds because 80 was reached, whereas 79
    // was still charging on the way up.
    EXPECT_EQ(at(76), ChargeDecision::holdCharging);
    EXPECT_EQ(at(75), ChargeDecision::allowCharging);
    // With no earlier decision to continue, a reading inside the 75 to 80 band holds.
    ChargePolicy fresh;
    EXPECT_EQ(fresh.evaluate(reading(78), profile, false, now), ChargeDecision::holdCharging);
}

TEST(ChargePolicy, ThermalHoldKeepsItsThreeDegreeBand) {
    ChargePolicy policy;
    const ChargeProfile profile{80, 50, 40};
    EXPECT_EQ(policy.evaluate(reading(60, 40), profile, false, now), ChargeDecision::holdCharging);
    EXPECT_TRUE(policy.thermalHold);
    EXPECT_EQ(policy.evaluate(reading(60, 39), profile, false, now), ChargeDecision::holdCharging);
    EXPECT_EQ(policy.evaluate(reading(60, 38), profile, false, now), ChargeDecision::holdCharging);
    // At 37, three below the limit of 40, the thermal hold is released, yet the decision stays on
    // hold because 60 lies inside the 50 to 80 band and the last decision was to hold.
    EXPECT_EQ(policy.evaluate(reading(60, 37), profile, false, now), ChargeDecision::holdCharging);
    EXPECT_FALSE(policy.thermalHold);
    EXPECT_EQ(policy.evaluate(reading(50, 37), profile, false, now), ChargeDecision::allowCharging);
}

TEST(ChargePolicy, TopUpChargesToNearlyFull) {
    ChargePolicy policy;
    const ChargeProfile profile{80, 75, 40};
    EXPECT_EQ(policy.evaluate(reading(95), profile, true, now), ChargeDecision::allowCharging);
    // A top-up ignores the limit of 80, and 97 keeps charging only because charging was already
    // under way; clearing the decision below turns the same reading into a hold.
    EXPECT_EQ(policy.evaluate(reading(97), profile, true, now), ChargeDecision::allowCharging);
    policy.decision = ChargeDecision::system;
    EXPECT_EQ(policy.evaluate(reading(97), profile, true, now), ChargeDecision::holdCharging);
    EXPECT_EQ(policy.evaluate(reading(100), profile, true, now), ChargeDecision::holdCharging);
}

TEST(ChargePolicy, StaleFutureOrOlderReadingsAreUnusable) {
    const ChargeProfile profile{80, 75, 40};
    ChargePolicy policy;
    EXPECT_FALSE(policy.evaluate(reading(70, 30, 31), profile, false, now).has_value());
    EXPECT_TRUE(policy.evaluate(reading(70, 30, 30), profile, false, now).has_value());
    EXPECT_TRUE(policy.evaluate(reading(70, 30, 30), profile, false, now).has_value()) << "equal dates are accepted";
    // Evaluated one second earlier, this reading is exactly 30 seconds old and so fresh enough. It
    // is refused because it was captured at now minus 31, before the reading already accepted at
    // now minus 30.
    EXPECT_FALSE(policy.evaluate(reading(70, 30, 31), profile, false, now.addSecs(-1)).has_value());
    EXPECT_FALSE(policy.evaluate(reading(70, 30, -1), profile, false, now).has_value());
    BatterySnapshot noTemperature = reading(70);
    noTemperature.temperatureCelsius = 101;
    EXPECT_FALSE(ChargePolicy::usable(noTemperature, now, true));
    EXPECT_FALSE(ChargePolicy::usable(reading(70), now, false));
}

TEST(ChargeSession, LeaseRunsThirtySecondsFromEachRenewal) {
    ChargeSession session;
    const auto lease = session.begin(100, true);
    ASSERT_TRUE(lease.has_value());
    // The first lease would end at 130, so renewing at 129.9 is just in time and moves the end to
    // 129.9 + 30 = 159.9. The end itself already counts as expired.
    EXPECT_TRUE(session.renew(lease->id, 129.9));
    EXPECT_DOUBLE_EQ(session.lease->expiresAt, 159.9);
    EXPECT_EQ(session.decide(reading(70), now, true, 159.9), ChargeDecision::system);
    EXPECT_EQ(session.endReason, ChargeSession::EndReason::expired);
}

TEST(ChargeSession, ClockGoingBackEndsTheSession) {
    // NaN compares false with everything, so a plain "earlier than last time" test would let it
    // through; it must end the session just as 99.9 does.
    for (const double later : {99.9, std::nan("")}) {
        ChargeSession session;
        session.begin(100, true);
        EXPECT_EQ(session.decide(reading(70), now, true, later), ChargeDecision::system);
        EXPECT_EQ(session.endReason, ChargeSession::EndReason::clockChanged);
        EXPECT_FALSE(session.lease.has_value());
    }
}

TEST(ChargeSession, TopUpBoundsAndEndings) {
    ChargeSession session;
    const auto lease = session.begin(100, true);
    EXPECT_FALSE(session.startTopUp(lease->id, 101, 59.9));
    EXPECT_FALSE(session.startTopUp(lease->id, 101, 86400.1));
    // The longest accepted duration is exactly 86400 seconds. This also shows that the two refused
    // requests left no top-up behind, since a second one is refused while one is running.
    EXPECT_TRUE(session.startTopUp(lease->id, 101, 86400));
    EXPECT_FALSE(session.startTopUp(lease->id, 102, 600));
    session.cancelTopUp(QUuid::createUuid());
    EXPECT_TRUE(session.topUpDeadline.has_value()) << "another lease cancels nothing";
    // A full battery ends the top-up before its deadline and records why.
    EXPECT_EQ(session.decide(reading(100), now, true, 103), ChargeDecision::holdCharging);
    EXPECT_EQ(session.lastTopUpEnd, ChargeSession::TopUpEnd::full);
}

TEST(ChargeSession, ACycleThatStopsLeavesItsOwnMessageAndACompletedOneContinuesWithThePolicy) {
    ChargeSession session;
    session.profile = {80, 75, 40};
    session.begin(100, true);
    session.cycle = ChargeCycle::start(ChargeCycle::Kind::discharge, 50, 100);
    // The temperature equals the profile's limit of 40, which is enough to stop the cycle and give
    // control back to the system.
    BatterySnapshot hot = reading(60, 40);
    EXPECT_EQ(session.decide(hot, now, true, 101), ChargeDecision::system);
    EXPECT_EQ(session.lastCycleMessage,
              "The cycle stopped because power, battery level, temperature, or fresh readings could not be confirmed.");

    ChargeSession completing;
    completing.profile = {80, 75, 40};
    completing.begin(100, true);
    completing.cycle = ChargeCycle::start(ChargeCycle::Kind::discharge, 50, 100);
    // Reaching the target of 50 only moves the cycle to its returning phase. The next call
    // completes and clears it, and the policy then decides in the same call: 50 is below the lower
    // bound of 75, so charging is allowed again.
    EXPECT_EQ(completing.decide(reading(50), now, true, 101), ChargeDecision::allowCharging);
    EXPECT_EQ(completing.cycle->phase, ChargeCycle::Phase::returning);
    EXPECT_EQ(completing.decide(reading(50), now, true, 102), ChargeDecision::allowCharging);
    EXPECT_FALSE(completing.cycle.has_value());
    EXPECT_EQ(completing.lastCycleMessage, "Cycle complete. Your charging profile is active again.");
}

TEST(ChargeCycle, CalibrationWalksItsPhases) {
    ChargeCycle cycle = ChargeCycle::start(ChargeCycle::Kind::calibration, 20, 0);
    using Outcome = ChargeCycle::Step::Outcome;
    EXPECT_EQ(cycle.advance(reading(90), now, 40, 1).outcome, Outcome::allowCharging);
    EXPECT_EQ(cycle.advance(reading(100), now, 40, 2).outcome, Outcome::discharge);
    EXPECT_EQ(cycle.advance(reading(21), now, 40, 3).outcome, Outcome::discharge);
    EXPECT_EQ(cycle.advance(reading(20), now, 40, 4).outcome, Outcome::allowCharging);
    EXPECT_EQ(cycle.phase, ChargeCycle::Phase::chargingAgain);
    // The second full charge starts a 3600 second hold at time 5, so the cycle completes at 3605.
    EXPECT_EQ(cycle.advance(reading(100), now, 40, 5).outcome, Outcome::holdCharging);
    EXPECT_EQ(cycle.progress(5).remainingSeconds, 3600);
    EXPECT_EQ(cycle.advance(reading(100), now, 40, 3605).outcome, Outcome::complete);
}

TEST(ChargeCycle, ClockAndReadingChecksStopIt) {
    ChargeCycle cycle = ChargeCycle::start(ChargeCycle::Kind::discharge, 50, 100);
    EXPECT_EQ(cycle.advance(reading(60), now, 40, 99).message,
              "The cycle ended at its time limit or after a clock interruption.");
    // A rejected time is not stored, so later calls are still measured from 100.
    EXPECT_EQ(cycle.lastTime, 100);
    // A discharge cycle has 14400 seconds, and reaching that limit exactly stops it. The stop does
    // not latch in the cycle, as the call at 102 below still returns discharge.
    EXPECT_EQ(cycle.advance(reading(60), now, 40, 100 + 14400).outcome, ChargeCycle::Step::Outcome::stop);
    BatterySnapshot old = reading(60);
    // The capture time stays current; only the hardware update is old. A cycle accepts 120 seconds
    // of that age and stops at 121.
    old.hardwareUpdatedAt = now.addSecs(-121);
    EXPECT_EQ(cycle.advance(old, now, 40, 101).outcome, ChargeCycle::Step::Outcome::stop);
    old.hardwareUpdatedAt = now.addSecs(-120);
    EXPECT_EQ(cycle.advance(old, now, 40, 102).outcome, ChargeCycle::Step::Outcome::discharge);
    // A level of 19 stops the cycle instead of counting as having reached the target of 50.
    EXPECT_EQ(cycle.advance(reading(19), now, 40, 103).outcome, ChargeCycle::Step::Outcome::stop);
    ChargeCycle full = ChargeCycle::start(ChargeCycle::Kind::calibration, 20, 0);
    BatterySnapshot noFlag = reading(100);
    // An absent flag differs from false: at 100 percent the cycle cannot confirm a full charge, so
    // it stops with its own message.
    noFlag.hardwareFullyCharged.reset();
    EXPECT_EQ(full.advance(noFlag, now, 40, 1).message, "This battery does not report a full-charge confirmation.");
}

TEST(ChargeCycle, ProgressRoundsUpAndIsBounded) {
    const ChargeCycle cycle = ChargeCycle::start(ChargeCycle::Kind::calibration, 20, 0);
    // The 0.2 seconds left round up to 1, so zero appears only once the 43200 seconds are used up.
    // A time before the start is capped at the full length rather than giving 43210, and NaN
    // yields 0.
    EXPECT_EQ(cycle.progress(43200 - 0.2).remainingSeconds, 1);
    EXPECT_EQ(cycle.progress(50000).remainingSeconds, 0);
    EXPECT_EQ(cycle.progress(-10).remainingSeconds, 43200);
    EXPECT_EQ(cycle.progress(std::nan("")).remainingSeconds, 0);
}
