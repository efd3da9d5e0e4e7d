/*
 * Checks fan profiles against the limits of the fans present, the speed a curve gives for a
 * temperature, and the JSON of fan requests and replies. A shared rule serves as the valid
 * starting point: it passes unchanged, so whatever message a test sees comes from the change that
 * test made. The record tests encode and decode a filled object, then remove or replace single
 * keys to show what decoding insists on.
 */
#include "shared/FanProfile.h"
#include "shared/FanReply.h"
#include "shared/FanRequest.h"

#include <gtest/gtest.h>

using namespace talvorn;

namespace {

// The last point must equal the 6000 RPM maximum that the validation test gives its fans;
// otherwise the unchanged profile would fail there.
FanControlRule curveRule(qint64 fan = 0) {
    FanControlRule rule;
    rule.fanID = fan;
    rule.mode = FanControlRule::Mode::curve;
    rule.manualRPM = 2000;
    rule.sensorID = "TC0P";
    rule.points = {{30, 1200}, {70, 6000}};
    rule.hysteresis = 3;
    rule.decreaseRPMPerSecond = 100;
    return rule;
}

FanProfile profileOf(QList<FanControlRule> rules) { return FanProfile{QUuid::createUuid(), "Quiet", std::move(rules)}; }

} // namespace

TEST(FanRecords, ValidationGivesTheFirstMessageMet) {
    const std::map<qint64, FanLimits> limits{{0, {1200, 6000}}, {1, {1200, 6000}}};
    struct Case {
        std::function<void(FanProfile&)> change;
        std::optional<QString> message;
    };
    // Each row changes a fresh valid profile. Fan 2 is unknown because the limits list only 0 and
    // 1, 6001 is one above the maximum, and a curve whose last point is 5000 stops short of 6000.
    const QList<Case> cases{
        {[](FanProfile&) {}, std::nullopt},
        {[](FanProfile& p) { p.name = "  "; }, "Use a profile name of 1–60 characters."},
        {[](FanProfile& p) { p.name = QString(61, 'x'); }, "Use a profile name of 1–60 characters."},
        {[](FanProfile& p) { p.rules.append(curveRule(0)); }, "Choose each fan once."},
        {[](FanProfile& p) { p.rules[0].fanID = 2; }, "A fan in this profile is unavailable."},
        {[](FanProfile& p) { p.rules[0].manualRPM = 6001; }, "Choose a target within this fan's limits."},
        {[](FanProfile& p) { p.rules[0].decreaseRPMPerSecond = 24; }, "Choose valid cooling adjustment settings."},
        {[](FanProfile& p) { p.rules[0].sensorID = "TC0"; }, "Choose a temperature sensor."},
        {[](FanProfile& p) { p.rules[0].points = {{30, 6000}}; }, "Use 2–12 valid temperature points within the fan's limits."},
        {[](FanProfile& p) { p.rules[0].points = {{70, 1200}, {30, 6000}}; },
         "Temperatures must increase; fan speed must not decrease as temperature rises."},
        {[](FanProfile& p) { p.rules[0].points = {{30, 1200}, {70, 5000}}; }, "End the curve at this fan's maximum target."},
        {[](FanProfile& p) {
             // A manual rule needs neither sensor nor points, so clearing both, which would be
             // refused in curve mode, is accepted.
             p.rules[0].mode = FanControlRule::Mode::manual;
             p.rules[0].sensorID.clear();
             p.rules[0].points.clear();
         },
         std::nullopt},
    };
    for (qsizetype i = 0; i < cases.size(); ++i) {
        FanProfile profile = profileOf({curveRule()});
        cases[i].change(profile);
        EXPECT_EQ(profile.validationMessage(limits), cases[i].message) << "case " << i;
    }
}

TEST(FanRecords, CurveInterpolatesAndClampsAtItsEnds) {
    FanControlRule rule = curveRule();
    rule.points = {{30, 1200}, {70, 3000}};
    // 50 lies halfway between 30 and 70, so the speed is halfway too: 1200 + 0.5 × 1800 = 2100.
    // Outside the points the nearest end speed holds, and a temperature that is not a number gives
    // no speed.
    EXPECT_EQ(rule.curveRPM(50), 2100);
    EXPECT_EQ(rule.curveRPM(10), 1200);
    EXPECT_EQ(rule.curveRPM(90), 3000);
    EXPECT_FALSE(rule.curveRPM(std::nan("")).has_value());
}

TEST(FanRecords, ReplyNeedsItsListsAndAKnownState) {
    FanReply reply;
    reply.id = QUuid::createUuid();
    reply.state = FanReply::State::settling;
    reply.message = "Waiting for the target and fan response.";
    reply.fans = {{0, 1200, 6000, 1, 2000, 1990}};
    const auto decoded = FanReply::decode(reply.encode());
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->fans, reply.fans);
    EXPECT_FALSE(decoded->measuredUptime.has_value());
    QJsonObject object = reply.toJson();
    // This reply sets no sensors and still decoded above, so an empty list is written out; a
    // missing list is refused rather than taken as empty.
    object.remove("sensors");
    EXPECT_FALSE(FanReply::fromJson(object).has_value());
    // Starting again from the full object restores the sensors, so the unknown state is the only
    // reason left to refuse.
    object = reply.toJson();
    object.insert("state", "turbo");
    EXPECT_FALSE(FanReply::fromJson(object).has_value());
}

TEST(FanRecords, RequestRoundTripsItsProfile) {
    FanRequest request;
    request.id = QUuid::createUuid();
    request.operation = FanRequest::Operation::start;
    request.profile = profileOf({curveRule()});
    const auto decoded = FanRequest::decode(request.encode());
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->profile, request.profile);
    EXPECT_EQ(request.toJson().keys(), (QStringList{"id", "operation", "profile", "version"}));
}
