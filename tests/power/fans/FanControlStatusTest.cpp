/*
 * Checks how a fan service reply becomes what the panel shows, without any service. The status
 * type decides who controls the fans, whether they are at target and which quick speed is running.
 * The quick controls turn a share of the range into a profile and its labels, and the card
 * combines status, pending request and measured speeds into text, symbols and rows. Small builders
 * below create the replies, so each case states only the values that matter.
 */
#include "TALVORN/power/fans/FanControlStatus.h"

#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/power/fans/FanQuickControls.h"
#include "TALVORN/power/fans/FanStatusCard.h"

#include <QLocale>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace talvorn {
namespace {

using State = FanReply::State;
using Control = FanControlStatus::Control;

// The mode tells whether a fan is forced: 0 leaves it to the system, and the tests use 1 for a fan
// under a set target. Target and actual speed are separate, so a test can set them apart.
FanControlReading fan(qint64 id, double minimum, double maximum, double mode, double target, double actual) {
    return FanControlReading{id, minimum, maximum, mode, target, actual};
}

// Builds a manual rule; tests that need a curve change the mode afterwards and leave the speed in
// place.
FanControlRule manual(qint64 fanID, double rpm) {
    FanControlRule rule;
    rule.fanID = fanID;
    rule.manualRPM = rpm;
    return rule;
}

// The lease ID is random because only its presence matters: it marks the fans as held by this
// application.
FanReply reply(State state, bool lease, QList<FanControlReading> fans,
               std::optional<FanProfile> profile = std::nullopt) {
    FanReply result;
    result.state = state;
    if (lease)
        result.lease = QUuid::createUuid();
    result.fans = std::move(fans);
    result.profile = std::move(profile);
    return result;
}

FanProfile profile(const QString& name, QList<FanControlRule> rules) {
    return FanProfile{QUuid::createUuid(), name, std::move(rules)};
}

// The lease outweighs the state: an active reply without one means that somebody else holds the
// fans. A stopped reply is decided by its fans, where one forced fan is enough for outside
// control. A failed recovery and an unavailable service share the unconfirmed control but not the
// title.
TEST(FanControlStatusTest, TheReplyDecidesWhoControlsTheFansAndTheTitle) {
    struct Case {
        std::optional<FanReply> reply;
        Control control;
        QString title;
    };
    const QList<Case> cases{
        {std::nullopt, Control::unconfirmed, QStringLiteral("Fan control not confirmed")},
        {reply(State::automatic, false, {}), Control::system, QStringLiteral("Controlled by the system")},
        {reply(State::externalControl, false, {}), Control::other,
         QStringLiteral("Controlled outside this panel")},
        {reply(State::settling, true, {}), Control::app, QStringLiteral("Controlled by TALVORN")},
        {reply(State::active, false, {}), Control::other, QStringLiteral("Controlled outside this panel")},
        {reply(State::stopped, false, {fan(0, 1000, 5000, 1.0, 2000, 2000)}), Control::other,
         QStringLiteral("Controlled outside this panel")},
        {reply(State::stopped, false, {fan(0, 1000, 5000, 0, 2000, 2000)}), Control::system,
         QStringLiteral("Controlled by the system")},
        {reply(State::recoveryFailed, false, {}), Control::unconfirmed,
         QStringLiteral("Fan control needs attention")},
        {reply(State::unavailable, false, {}), Control::unconfirmed,
         QStringLiteral("Fan control not confirmed")},
    };
    for (const Case& item : cases) {
        const FanControlStatus status{item.reply};
        EXPECT_EQ(status.control(), item.control) << item.title.toStdString();
        EXPECT_EQ(status.title(), item.title);
    }
}

// The tolerance is the larger of 200 rpm and 5 percent of the target. At 1000 rpm, 5 percent is
// only 50, so 200 applies and 1200 still passes. At 6000 rpm, 5 percent is 300, so 6300 passes and
// 6301 does not.
TEST(FanControlStatusTest, AtTargetWithinTheLargerOfFivePercentAnd200RPMOnlyWhileActive) {
    // The target goes into both the reading and the manual rule, so these cases do not depend on
    // which of them is used.
    const auto at = [](State state, double target, double actual) {
        return FanControlStatus{reply(state, true, {fan(0, 1000, 7000, 1.0, target, actual)},
                                      profile(QStringLiteral("Mine"), {manual(0, target)}))}
            .isAtTarget();
    };
    EXPECT_TRUE(at(State::active, 1000, 1200));
    EXPECT_FALSE(at(State::active, 1000, 1201));
    EXPECT_TRUE(at(State::active, 6000, 6300)); // exactly the tolerance passes
    EXPECT_FALSE(at(State::active, 6000, 6301));
    // The speed matches exactly, but a settling reply has not yet confirmed the profile.
    EXPECT_FALSE(at(State::settling, 1000, 1000));
    // Every ordered comparison with NaN is false, so a check that only rejects differences above
    // the tolerance would let an unknown speed through.
    EXPECT_FALSE(at(State::active, 1000, std::numeric_limits<double>::quiet_NaN()));
    // A fan of the profile that the reply does not list, or one not forced.
    EXPECT_FALSE((FanControlStatus{reply(State::active, true, {fan(1, 1000, 7000, 1.0, 1000, 1000)},
                                         profile(QStringLiteral("Mine"), {manual(0, 1000)}))}
                      .isAtTarget()));
    // The speed is right but the mode is 0, so the system may have reached it by chance.
    EXPECT_FALSE((FanControlStatus{reply(State::active, true, {fan(0, 1000, 7000, 0, 1000, 1000)},
                                         profile(QStringLiteral("Mine"), {manual(0, 1000)}))}
                      .isAtTarget()));
}

// The rule says 3000 and the reading 2900, so the result shows which one was used. A curve has no
// fixed speed of its own, so its fan falls back to the 2500 of the reading.
TEST(FanControlStatusTest, TargetIsTheManualRuleOnlyWhileThisApplicationHoldsTheLease) {
    FanControlRule curve = manual(1, 0);
    curve.mode = FanControlRule::Mode::curve;
    const auto mine = profile(QStringLiteral("Mine"), {manual(0, 3000), curve});
    const FanControlStatus ours{reply(
        State::active, true, {fan(0, 1000, 5000, 1, 2900, 2900), fan(1, 1000, 5000, 1, 2500, 2500)}, mine)};
    EXPECT_EQ(ours.targetRPM(ours.reply->fans[0]), 3000);
    EXPECT_EQ(ours.targetRPM(ours.reply->fans[1]), 2500);
    // The same fans and profile without the lease: the rule no longer counts and the reading's
    // 2900 is used.
    const FanControlStatus theirs{reply(State::active, false, ours.reply->fans, mine)};
    EXPECT_EQ(theirs.targetRPM(theirs.reply->fans[0]), 2900);
}

TEST(FanControlStatusTest, QuickFractionReadsAQuickProfileBackWithinItsTolerance) {
    // Both ranges are 4000 rpm wide, which lets the helper below use one formula for either fan.
    const QList<FanControlReading> fans{fan(0, 1000, 5000, 1, 0, 0), fan(1, 2000, 6000, 1, 0, 0)};
    const auto fractionOf = [&fans](const QString& name, QList<FanControlRule> rules, bool lease = true) {
        return FanControlStatus{reply(State::active, lease, fans, profile(name, std::move(rules)))}
            .quickFraction();
    };
    const auto at = [](double minimum, double fraction) {
        return minimum + 4000 * fraction;
    };
    // The second fan is off by 0.0015 of its range, which is 6 rpm, and still counts as the same
    // quick speed.
    EXPECT_NEAR(
        *fractionOf(QStringLiteral("Quick: 25 %"), {manual(0, at(1000, 0.25)), manual(1, at(2000, 0.2515))}),
        0.25, 1e-9);
    // Here the deviation is 0.0025, or 10 rpm, and the two fans no longer agree on one share.
    EXPECT_FALSE(
        fractionOf(QStringLiteral("Quick: 25 %"), {manual(0, at(1000, 0.25)), manual(1, at(2000, 0.2525))}));
    EXPECT_FALSE(fractionOf(QStringLiteral("Half"), {manual(0, at(1000, 0.5))}));
    // Named and set like a quick profile, but without a lease it is not this application's running
    // speed.
    EXPECT_FALSE(fractionOf(QStringLiteral("Quick: 50 %"), {manual(0, at(1000, 0.5))}, false));
    FanControlRule curve = manual(0, 3000);
    curve.mode = FanControlRule::Mode::curve;
    EXPECT_FALSE(fractionOf(QStringLiteral("Quick: 50 %"), {curve}));
    // 2500 is exactly half of 0 to 5000, yet a fan with a minimum of 0 gives no fraction, just as
    // it gets no rule in a quick profile.
    const FanControlStatus zeroMinimum{reply(State::active, true, {fan(0, 0, 5000, 1, 0, 0)},
                                             profile(QStringLiteral("Quick: 50 %"), {manual(0, 2500)}))};
    EXPECT_FALSE(zeroMinimum.quickFraction());
}

// Each speed is the minimum plus the share of the range. For 1200 to 6000 at one half that is 1200
// + 0.5 × 4800 = 3600, so fans with different limits run equally hard, not equally fast.
TEST(FanQuickControlsTest, AQuickProfileRunsEveryUsableFanAtTheSameShareOfItsRange) {
    const auto speeds = [](double fraction, QList<FanControlReading> fans) {
        QList<double> result;
        if (auto quick = FanQuickControls::quickProfile(fraction, reply(State::automatic, false, fans)))
            for (const FanControlRule& rule : quick->rules)
                result.append(rule.manualRPM);
        return result;
    };
    const QList<FanControlReading> two{fan(0, 1200, 6000, 0, 0, 0), fan(1, 1000, 5000, 0, 0, 0)};
    EXPECT_EQ(speeds(0.5, two), (QList<double>{3600, 3000}));
    EXPECT_EQ(speeds(0.0, two), (QList<double>{1200, 1000}));
    EXPECT_EQ(speeds(1.0, two), (QList<double>{6000, 5000}));
    // Half of 1000 to 2001 is 1500.5, which is rounded up to a whole speed.
    EXPECT_EQ(speeds(0.5, {fan(0, 1000, 2001, 0, 0, 0)}), (QList<double>{1501}));
    // The first fan has a minimum of 0 and the second a maximum above 30,000, so both are left
    // out. Only the third gets a rule: 1000 + 0.5 × 2000 = 2000.
    EXPECT_EQ(
        speeds(0.5, {fan(0, 0, 5000, 0, 0, 0), fan(1, 1000, 30001, 0, 0, 0), fan(2, 1000, 3000, 0, 0, 0)}),
        (QList<double>{2000}));
    // With no usable fan there is no profile at all, rather than one without rules that could be
    // started to no effect.
    EXPECT_FALSE(
        FanQuickControls::quickProfile(0.5, reply(State::automatic, false, {fan(0, 0, 5000, 0, 0, 0)})));
    EXPECT_FALSE(FanQuickControls::quickProfile(0.5, std::nullopt));

    const auto half = FanQuickControls::quickProfile(0.5, reply(State::automatic, false, two));
    EXPECT_EQ(half->name, QStringLiteral("Quick: 50 %"));
    EXPECT_EQ(half->rules[0].hysteresis, 2.0);
    EXPECT_EQ(half->rules[0].decreaseRPMPerSecond, 100.0);
    // The name carries the rounded percentage, from which the running quick speed is later
    // recognised.
    EXPECT_EQ(FanQuickControls::quickProfile(0.333, reply(State::automatic, false, two))->name,
              QStringLiteral("Quick: 33 %"));
}

TEST(FanQuickControlsTest, TheSpeedLabelAndTheWarningRead) {
    const FanSpeedDraft draft{0.333, true};
    EXPECT_EQ(FanQuickControls::speedLabel(draft, std::nullopt), QStringLiteral("33 %"));
    // Once a reply supplies the limits, the label changes from percent to speed: 1200 + 0.333 ×
    // 4800 = 2798.4, shown as 2798.
    EXPECT_EQ(
        FanQuickControls::speedLabel(draft, reply(State::automatic, false, {fan(0, 1200, 6000, 0, 0, 0)})),
        QStringLiteral("2798 rpm"));
    EXPECT_EQ(
        FanQuickControls::otherAppsMessage({QStringLiteral("thinkfan")}, false),
        QStringLiteral(
            "A helper from thinkfan is still running and can set the fans. Restart the computer, or remove "
            "the helper in that app, to pick a speed here."));
    EXPECT_TRUE(
        FanQuickControls::otherAppsMessage({QStringLiteral("fancontrol"), QStringLiteral("thinkfan")}, false)
            .contains(QStringLiteral("in those apps,")));
    // The flag selects the wording for an app that is open, which the user can quit, instead of a
    // helper left running in the background.
    EXPECT_TRUE(FanQuickControls::otherAppsMessage({QStringLiteral("Fan Tool")}, true)
                    .startsWith(QStringLiteral("Fan Tool is open and can change fan control. Quit it")));
}

// A pending request takes precedence over the reply: the same status reads as returning, applying
// or at target, depending only on the operation passed along.
TEST(FanStatusCardTest, StateLineAndTargetsFollowThePendingRequestAndTheReply) {
    using Inputs = FanStatusCard::Inputs;
    const FanProfile mine = profile(QStringLiteral("Mine"), {manual(0, 2000)});
    const FanControlStatus active{reply(State::active, true, {fan(0, 1000, 5000, 1, 2000, 2010)}, mine)};
    EXPECT_EQ(FanStatusCard::stateLine(Inputs{active, {}, {}, FanRequest::Operation::stop, false, {}}),
              QStringLiteral("Returning to Automatic\u2026"));
    EXPECT_EQ(FanStatusCard::stateLine(Inputs{active, {}, {}, FanRequest::Operation::start, false, {}}),
              QStringLiteral("Applying speed\u2026"));
    // Neither a reply nor a request exists, so the flag for reading in progress decides the line.
    EXPECT_EQ(FanStatusCard::stateLine(Inputs{FanControlStatus{}, {}, {}, std::nullopt, true, {}}),
              QStringLiteral("Reading fans\u2026"));
    EXPECT_EQ(FanStatusCard::stateLine(Inputs{active, {}, {}, std::nullopt, false, {}}),
              QStringLiteral("At target"));
    // The fans are unchanged and within tolerance; only the settling state keeps the line from
    // saying that the target is reached.
    EXPECT_EQ(FanStatusCard::stateLine(
                  Inputs{FanControlStatus{reply(State::settling, true, active.reply->fans, mine)},
                         {},
                         {},
                         std::nullopt,
                         false,
                         {}}),
              QStringLiteral("Adjusting speed"));
    EXPECT_EQ(FanStatusCard::stateSymbol(Control::other), QStringLiteral("arrow.triangle.branch"));

    EXPECT_EQ(FanStatusCard::targetText(active, active.reply->fans[0]), FanStatusCard::rpmText(2000));
    const FanControlStatus external{reply(
        State::externalControl, false, {fan(0, 1000, 5000, 1, 3100, 3000), fan(1, 1000, 5000, 0, 0, 900)})};
    // For a fan forced from outside, the reply's target of 3100 is shown, not the measured 3000.
    // The second fan is not forced, so its target of 0 must read as automatic.
    EXPECT_EQ(FanStatusCard::targetText(external, external.reply->fans[0]), FanStatusCard::rpmText(3100));
    EXPECT_EQ(FanStatusCard::targetText(external, external.reply->fans[1]), QStringLiteral("Automatic"));
    // The reading carries a target, but after a failed recovery it cannot be relied on and is not
    // shown.
    const FanControlStatus failed{reply(State::recoveryFailed, false, {fan(0, 1000, 5000, 1, 3100, 3000)})};
    EXPECT_EQ(FanStatusCard::targetText(failed, failed.reply->fans[0]), QStringLiteral("Not confirmed"));
    EXPECT_EQ(FanStatusCard::rpmText(std::numeric_limits<double>::quiet_NaN()),
              QStringLiteral("Not confirmed"));
    // Formatted with the current locale, because the thousands separator depends on the system
    // running the test.
    EXPECT_EQ(FanStatusCard::rpmText(2400), QLocale().toString(2400.0, 'f', 0) + QStringLiteral(" rpm"));
}

TEST(FanStatusCardTest, RowsComeFromTheReplyElseFromTheMeasuredSpeeds) {
    FanStatusCard card(nullptr);
    // Without a reply, the rows come from the measured speeds. Fan 0 has no speed and gets no row.
    // The one row left is labelled as the actual speed instead of with a fan number, and its
    // target stays unconfirmed.
    card.update({FanControlStatus{},
                 QStringLiteral("Set up fan control"),
                 {},
                 std::nullopt,
                 true,
                 {platform::FanReading{0, std::nullopt, {}, {}, {}, {}}, platform::FanReading{1, 1800.0, {}, {}, {}, {}}}});
    EXPECT_EQ(card.rowTexts(),
              (QList<QStringList>{{QStringLiteral("Actual speed"), FanStatusCard::rpmText(1800),
                                   QStringLiteral("Target speed"), QStringLiteral("Not confirmed")}}));
    EXPECT_EQ(card.symbol()->symbol(), QStringLiteral("questionmark.circle"));
    EXPECT_EQ(card.stateMark()->symbol(), QStringLiteral("clock"));

    const FanProfile mine = profile(QStringLiteral("Mine"), {manual(0, 2000), manual(1, 2000)});
    // A reply with fans replaces the measured list, which here holds only one fan at 900 rpm. Both
    // rows therefore come from the reply, and 2050 against 2000 still counts as at target.
    card.update({FanControlStatus{
                     reply(State::active, true,
                           {fan(0, 1000, 5000, 1, 2000, 2000), fan(1, 1000, 5000, 1, 2000, 2050)}, mine)},
                 QStringLiteral("Controlled by TALVORN"),
                 {},
                 std::nullopt,
                 false,
                 {platform::FanReading{0, 900.0, {}, {}, {}, {}}}});
    ASSERT_EQ(card.rowTexts().size(), 2);
    // With more than one fan the rows are numbered from 1, while the IDs start at 0.
    EXPECT_EQ(card.rowTexts()[0].first(), QStringLiteral("Fan 1"));
    EXPECT_EQ(card.rowTexts()[1].first(), QStringLiteral("Fan 2"));
    EXPECT_EQ(card.stateText()->text(), QStringLiteral("At target"));
    EXPECT_EQ(card.stateMark()->symbol(), QStringLiteral("checkmark.circle.fill"));
    EXPECT_EQ(card.symbol()->symbol(), QStringLiteral("fan.fill"));
}

} // namespace
} // namespace talvorn
