/*
 * Checks the arithmetic that turns temperatures into fan targets, and the two watchers that judge
 * whether a fan obeys. The regulator takes a lease and a profile at start, and each evaluation
 * then gives either the targets or the reason control ended. One observation confirms that a
 * written target stays in place, the other that the measured speed follows it. Times are passed in
 * as plain numbers, so the tests can land exactly on a limit.
 */
#include "Quorvel/FanRegulator.h"
#include "Quorvel/FanTargetObservation.h"

#include <gtest/gtest.h>

using namespace quorvel;
using talvorn::FanControlRule;
using talvorn::FanProfile;

namespace {

const std::map<qint64, talvorn::FanLimits> limits{{0, {1200, 6000}}, {1, {1200, 6000}}};

// Speeds between two points are interpolated: 65 degrees is halfway from 60 to 70, so 2500 + 3500
// / 2 = 4250. manualRPM comes into play when a test switches the rule to manual.
FanControlRule curve(qint64 fan, const QString& sensor = "TC0P") {
    FanControlRule rule;
    rule.fanID = fan;
    rule.mode = FanControlRule::Mode::curve;
    rule.manualRPM = 2000;
    rule.sensorID = sensor;
    rule.points = {{30, 1200}, {50, 2000}, {60, 2500}, {70, 6000}};
    rule.hysteresis = 3;
    rule.decreaseRPMPerSecond = 100;
    return rule;
}

// The second number is when the sensor was read; evaluate sets it against its own time to get the
// reading's age.
std::map<QString, FanTemperature> at(double celsius, double measured) { return {{"TC0P", {celsius, measured}}}; }

// Throws, and so fails the test, when the evaluation is a stop reason or has no target for this
// fan.
double target(const FanRegulator::Evaluation& evaluation, qint64 fan) {
    return std::get<FanRegulator::Targets>(evaluation).at(fan);
}

} // namespace

TEST(FanRegulator, LeaseRunsTenSecondsFromStartOrRenewal) {
    FanRegulator regulator;
    const QUuid lease = QUuid::createUuid();
    EXPECT_EQ(std::get<FanRegulator::StopReason>(regulator.evaluate({}, true, 0)), FanRegulator::StopReason::inactive);
    ASSERT_TRUE(regulator.start(lease, {QUuid::createUuid(), "p", {curve(0)}}, limits, 100));
    EXPECT_FALSE(regulator.start(QUuid::createUuid(), {QUuid::createUuid(), "p", {curve(0)}}, limits, 100));
    EXPECT_FALSE(regulator.renew(QUuid::createUuid(), 105));
    // A renewal counts from its own time, not from the old deadline: 105 + 10 = 115, where
    // extending 110 would give 120.
    EXPECT_TRUE(regulator.renew(lease, 105));
    EXPECT_EQ(regulator.deadline, 115);
    EXPECT_TRUE(std::holds_alternative<FanRegulator::Targets>(regulator.evaluate(at(40, 114.9), true, 114.9)));
    // The deadline itself is already too late: 114.9 still gives targets, 115 does not. Expiry
    // also clears the owner.
    EXPECT_EQ(std::get<FanRegulator::StopReason>(regulator.evaluate(at(40, 115), true, 115)), FanRegulator::StopReason::expired);
    EXPECT_FALSE(regulator.owner.has_value());
}

TEST(FanRegulator, StopsOnClockCompetitorAndUnusableSensors) {
    struct Case {
        std::map<QString, FanTemperature> temperatures;
        bool allowed;
        double now;
        FanRegulator::StopReason reason;
    };
    // After a start at 100, the cases bring a time before the start, a competitor, a reading 5.001
    // seconds old, one of 130 degrees, and none at all. In the first the reading also lies ahead
    // of the clock, yet the clock is what gets reported.
    for (const Case& c : {Case{at(40, 101), true, 99, FanRegulator::StopReason::clockChanged},
                          Case{at(40, 101), false, 101, FanRegulator::StopReason::competitor},
                          Case{at(40, 95.999), true, 101, FanRegulator::StopReason::sensorUnavailable},
                          Case{at(130, 101), true, 101, FanRegulator::StopReason::sensorUnavailable},
                          Case{{}, true, 101, FanRegulator::StopReason::sensorUnavailable}}) {
        // Each case needs a new regulator, because a stop drops the profile.
        FanRegulator regulator;
        regulator.start(QUuid::createUuid(), {QUuid::createUuid(), "p", {curve(0)}}, limits, 100);
        EXPECT_EQ(std::get<FanRegulator::StopReason>(regulator.evaluate(c.temperatures, c.allowed, c.now)), c.reason);
        EXPECT_FALSE(regulator.profile.has_value());
    }
    FanRegulator fiveSecondsOld;
    fiveSecondsOld.start(QUuid::createUuid(), {QUuid::createUuid(), "p", {curve(0)}}, limits, 100);
    // The accepted side of both limits: 101 - 96 is exactly 5 seconds, and 129.9 is under 130.
    EXPECT_TRUE(std::holds_alternative<FanRegulator::Targets>(fiveSecondsOld.evaluate(at(129.9, 96), true, 101)));
}

TEST(FanRegulator, HoldsInsideTheHysteresisBandThenRampsDown) {
    FanRegulator regulator;
    regulator.start(QUuid::createUuid(), {QUuid::createUuid(), "p", {curve(0)}}, limits, 100);
    EXPECT_EQ(target(regulator.evaluate(at(60, 100), true, 100), 0), 2500);
    // The curve gives 2400 at 58 degrees, but that is just 2 below the reference of 60, so the
    // speed does not move.
    EXPECT_EQ(target(regulator.evaluate(at(58, 102), true, 102), 0), 2500) << "within 3 degrees: held";
    // 50 degrees asks for 2000, but the fall is limited to 100 rpm a second over the 2 seconds
    // since the last evaluation: 2500 - 200 = 2300. Counted from time 100 it would be 2100, so an
    // evaluation that holds the speed still moves the ramp's time on.
    EXPECT_EQ(target(regulator.evaluate(at(50, 104), true, 104), 0), 2300);
    // If the reference moved to 50 now, the next reading of 50 would lie inside the band and the
    // fan would be held at 2300, short of the curve.
    EXPECT_EQ(regulator.outputs.at(0).temperature, 60) << "ramping keeps the old reference";
    EXPECT_EQ(target(regulator.evaluate(at(50, 106), true, 106), 0), 2100);
    // Another 200 down would be 1900, below the 2000 the curve asks for, so the ramp ends there
    // and 50 becomes the new reference.
    EXPECT_EQ(target(regulator.evaluate(at(50, 108), true, 108), 0), 2000);
    EXPECT_EQ(regulator.outputs.at(0).temperature, 50);
    EXPECT_EQ(target(regulator.evaluate(at(65, 109), true, 109), 0), 4250) << "rising demand is taken at once";
}

TEST(FanRegulator, ManualRulesNeedNoSensorAndOneMissingCurveSensorStopsAll) {
    FanControlRule manual = curve(1);
    manual.mode = FanControlRule::Mode::manual;
    FanRegulator regulator;
    regulator.start(QUuid::createUuid(), {QUuid::createUuid(), "p", {manual}}, limits, 100);
    EXPECT_EQ(target(regulator.evaluate({}, true, 101), 1), 2000);
    // outputs carries what a curve needs between evaluations, such as the reference temperature; a
    // fixed speed needs none of it.
    EXPECT_TRUE(regulator.outputs.empty());
    FanRegulator both;
    // The curve wants Tp00 while TC0P is supplied. The whole result is a stop reason, so the
    // manual fan loses control as well.
    both.start(QUuid::createUuid(), {QUuid::createUuid(), "p", {manual, curve(0, "Tp00")}}, limits, 100);
    EXPECT_TRUE(std::holds_alternative<FanRegulator::StopReason>(both.evaluate(at(40, 101), true, 101)));
}

TEST(FanTargetObservation, ConfirmsAfterADwellAndFailsOnChange) {
    const talvorn::FanLimits fan{1200, 6000};
    // A minimum of 0, a maximum of 30001 and a negative start time are each refused, while a
    // target equal to the maximum is allowed.
    EXPECT_FALSE(FanTargetObservation::make(2000, {0, 6000}, 0).has_value());
    EXPECT_FALSE(FanTargetObservation::make(2000, {1200, 30001}, 0).has_value());
    EXPECT_FALSE(FanTargetObservation::make(2000, fan, -1).has_value());
    EXPECT_TRUE(FanTargetObservation::make(6000, fan, 0).has_value());
    auto observation = *FanTargetObservation::make(2000, fan, 0);
    using Outcome = FanTargetObservation::Outcome;
    EXPECT_EQ(observation.observe(1, 2000, 1800, 0.5), Outcome::pending);
    EXPECT_EQ(observation.observe(1, 2000, 1800, 0.5625), Outcome::pending);
    // Before confirmation a wrong target is tolerated, but the matching time so far is lost.
    // Counting again from 0.6, the match is 0.15 seconds old at 0.75 and confirms.
    EXPECT_EQ(observation.observe(1, 2100, 1800, 0.58), Outcome::pending) << "a mismatch restarts the dwell";
    EXPECT_EQ(observation.observe(1, 2000, 1800, 0.6), Outcome::pending);
    EXPECT_EQ(observation.observe(1, 2000, 1800, 0.75), Outcome::confirmed);
    EXPECT_EQ(observation.observe(1, 2000.5, 1800, 0.8), Outcome::confirmed);
    // After confirmation half a revolution of difference passes and a whole one fails at once,
    // unlike the 100 rpm mismatch earlier.
    EXPECT_EQ(observation.observe(1, 2001, 1800, 0.9), Outcome::failed);
    EXPECT_EQ(observation.failure, FanTargetObservation::Failure::targetChanged);

    auto late = *FanTargetObservation::make(2000, fan, 0);
    // Mode and target match, but this first observation comes at 2 seconds, too late to begin a
    // dwell.
    EXPECT_EQ(late.observe(1, 2000, 1800, 2.0), Outcome::failed);
    EXPECT_EQ(late.failure, FanTargetObservation::Failure::timedOut);
    auto automatic = *FanTargetObservation::make(2000, fan, 0);
    // Mode 0 fails at once, even before confirmation, where a wrong target would still be pending.
    automatic.observe(0, 2000, 1800, 0.5);
    EXPECT_EQ(automatic.failure, FanTargetObservation::Failure::modeChanged);
    auto wild = *FanTargetObservation::make(2000, fan, 0);
    // Mode and target are right, but 6301 rpm is too far above the 6000 maximum to be accepted as
    // a reading.
    wild.observe(1, 2000, 6301, 0.5);
    EXPECT_EQ(wild.failure, FanTargetObservation::Failure::invalidReading);
}

TEST(FanResponseObservation, MustReachTheBandAndStayAboveTheFloor) {
    FanResponseObservation slow{4000, 0, 2000, 0, 0, false, false};
    EXPECT_TRUE(slow.observe(2100, 4));  // 100 rpm closer: progress
    EXPECT_TRUE(slow.observe(2100, 8.9));
    // The wait runs from the last gain at 4, not from the start: 8.9 is 4.9 seconds and 9 is the
    // full 5.
    EXPECT_FALSE(slow.observe(2100, 9)) << "5 seconds without progress";

    FanResponseObservation responding{4000, 0, 2000, 0, 0, false, false};
    EXPECT_TRUE(responding.observe(3850, 1));
    // 3850 is 150 rpm short of 4000, close enough to count as a response.
    EXPECT_TRUE(responding.hasResponded);
    EXPECT_TRUE(responding.observe(3500, 5.9)) << "out of the band but above the floor for under 5 seconds";
    // The 5 seconds run from 1, when the fan was last in the band, not from the first low reading
    // at 5.9.
    EXPECT_FALSE(responding.observe(3500, 6));
    FanResponseObservation dropping{4000, 0, 2000, 0, 0, false, false};
    dropping.observe(4000, 1);
    // Half of 4000 is 2000, so 1999 fails half a second after a good reading, without the 5-second
    // allowance.
    EXPECT_FALSE(dropping.observe(1999, 1.5)) << "below half the request fails at once";
    FanResponseObservation never{4000, 0, 3000, 0, 0, false, false};
    // The speed creeps up by 10 rpm a second, from 3040 at 4 seconds to 3280 at 28, and is still
    // 700 short of the request at 30.
    for (double t = 4; t < 30; t += 4)
        never.observe(3000 + t * 10, t);
    EXPECT_FALSE(never.observe(3300, 30));
}
