/*
 * Drives the charge cycle view with prepared replies and reads the result from widgets found by
 * object name. Replies decide what the view offers; clicks travel the other way, and the requests
 * they cause are read back from `helper.frames`. The tests cover the wording, the conditions for
 * starting a cycle, and the switch between the setup controls and the progress display. After a
 * click that sends a request they wait until the controller is no longer busy before they check
 * anything.
 */
#include "TALVORN/kit/KitStepper.h"
#include "TALVORN/power/chargepages/BatteryChargeCycleView.h"
#include "tests/power/chargepages/ChargePagesFixture.h"

#include <QMessageBox>
#include <QPushButton>

namespace talvorn {
namespace {

using testing::ChargePagesFixture;
using Phase = ChargeCycleProgress::Phase;

class BatteryChargeCycleTest : public ChargePagesFixture {
protected:
    // Adds the one flag that activeReply lacks for starting a cycle; with activeReply alone the
    // start buttons stay disabled.
    static ChargeReply verifiedLimit() {
        ChargeReply r = activeReply();
        r.dischargeVerified = true;
        return r;
    }
    // The fixed 20 is the target percentage, shown later as "Target: 20%". `remaining` is in
    // seconds, and the kind stays calibration whichever phase is given.
    static ChargeReply running(Phase phase, int remaining, std::optional<QString> message = std::nullopt) {
        ChargeReply r = verifiedLimit();
        r.cycle = ChargeCycleProgress{ChargeCycleProgress::Kind::calibration, phase, 20, remaining};
        r.cycleMessage = message;
        return r;
    }
};

TEST(BatteryChargeCycleTextTest, phasesAndTimeLeft) {
    const std::vector<std::pair<Phase, QString>> phases{{Phase::chargingFull, "Charging to full"},
                                                        {Phase::discharging, "Discharging to target"},
                                                        {Phase::chargingAgain, "Charging again"},
                                                        {Phase::resting, "Resting at full"},
                                                        {Phase::returning, "Returning to the charging profile"}};
    for (const auto& [phase, text] : phases)
        EXPECT_EQ(BatteryChargeCycleView::phaseText(phase), text);
    // Seconds become hours and two-digit minutes, with the remainder dropped: 3900 is 65 minutes,
    // hence 1:05, and 59 is still 0:00. Negative values count as zero.
    EXPECT_EQ(BatteryChargeCycleView::remainingText(3900), QStringLiteral("1:05"));
    EXPECT_EQ(BatteryChargeCycleView::remainingText(59), QStringLiteral("0:00"));
    EXPECT_EQ(BatteryChargeCycleView::remainingText(12 * 3600), QStringLiteral("12:00"));
    EXPECT_EQ(BatteryChargeCycleView::remainingText(-5), QStringLiteral("0:00"));
}

TEST_F(BatteryChargeCycleTest, startingNeedsAVerifiedLimitAndNothingElseRunning) {
    make();
    BatteryChargeCycleView view(*controller);
    view.setExpanded(true);
    // True only when both buttons are enabled, so a false result means that at least one is
    // blocked. The buttons are looked up again on every call.
    auto startable = [&] {
        return button(view, QStringLiteral("dischargeButton"))->isEnabled() &&
               button(view, QStringLiteral("calibrateButton"))->isEnabled();
    };
    EXPECT_FALSE(startable());
    answerWith(activeReply());
    EXPECT_FALSE(startable()) << "discharge not verified";
    answerWith(verifiedLimit());
    EXPECT_TRUE(startable());
    EXPECT_TRUE(view.canStartCycle());
    // Competitors are given to the view directly, not through a reply. They are cleared again
    // below so that the top-up is the only obstacle in the next check.
    view.setCompetitors({QStringLiteral("tlp")});
    EXPECT_FALSE(startable()) << "another utility runs";
    view.setCompetitors({});
    ChargeReply toppingUp = verifiedLimit();
    toppingUp.topUp = true;
    answerWith(toppingUp);
    EXPECT_FALSE(startable()) << "a top-up runs";
    answerWith(verifiedLimit());

    // While a request runs the buttons and the stepper wait; the stepper otherwise stays usable.
    auto* stepper = view.findChild<KitStepper*>(QStringLiteral("dischargeTarget"));
    ASSERT_TRUE(stepper);
    EXPECT_TRUE(stepper->isEnabled());
    EXPECT_EQ(stepper->minimum(), 20);
    EXPECT_EQ(stepper->maximum(), 90);
    EXPECT_EQ(stepper->step(), 5);
    // Values outside 20 to 90 are pulled to the nearer end before they reach the controller: 95
    // becomes 90 and 10 becomes 20. The 35 set last is kept, and the discharge request at the end
    // of the test must carry it.
    stepper->setValue(95);
    EXPECT_EQ(controller->dischargeTarget(), 90);
    view.findChild<KitStepper*>(QStringLiteral("dischargeTarget"))->setValue(10);
    EXPECT_EQ(controller->dischargeTarget(), 20);
    view.findChild<KitStepper*>(QStringLiteral("dischargeTarget"))->setValue(35);
    EXPECT_EQ(text(view, QStringLiteral("dischargeTargetLabel")), QStringLiteral("Discharge target: 35%"));

    // With no reply prepared the status request stays open, which holds the controller busy for
    // the checks that follow.
    reply.reset();
    controller->send(Operation::status);
    settle();
    ASSERT_TRUE(controller->busy());
    EXPECT_FALSE(startable());
    EXPECT_FALSE(view.findChild<KitStepper*>(QStringLiteral("dischargeTarget"))->isEnabled());
    // Gives up the unanswered request, so that the next reply can be delivered and the buttons can
    // be used again.
    controller->disconnect();
    settle();

    // Discharge carries the target.
    answerWith(verifiedLimit());
    // Drops the earlier requests, so the count of one below covers the click alone.
    helper.frames.clear();
    button(view, QStringLiteral("dischargeButton"))->click();
    ASSERT_TRUE(waitUntil([&] { return !controller->busy(); }));
    ASSERT_EQ(helper.frames.size(), 1);
    const auto discharge = ChargeRequest::decode(helper.frames[0].payload);
    ASSERT_TRUE(discharge);
    EXPECT_EQ(discharge->operation, Operation::discharge);
    EXPECT_EQ(discharge->dischargeTarget, 35);
}

TEST_F(BatteryChargeCycleTest, calibrationAsksFirstAndARunningCycleShowsItsProgress) {
    make();
    answerWith(verifiedLimit());
    BatteryChargeCycleView view(*controller);
    view.setExpanded(true);
    view.resize(560, 360);
    view.show();
    helper.frames.clear();

    // Opens the question without sending anything. Cancel must leave no request behind and clear
    // confirmation(), so that the second call further down asks anew.
    view.requestCalibration();
    ASSERT_TRUE(view.confirmation());
    EXPECT_EQ(view.confirmation()->text(), QStringLiteral("Start a full calibration cycle?"));
    view.confirmation()->button(QMessageBox::Cancel)->click();
    settle();
    EXPECT_TRUE(helper.frames.isEmpty());
    EXPECT_FALSE(view.confirmation());

    // Prepared before the click, because the calibrate request is answered with it and the cycle
    // shown afterwards comes from that answer.
    reply = running(Phase::resting, 3900);
    view.requestCalibration();
    ASSERT_TRUE(view.confirmation());
    view.confirmation()->findChild<QPushButton*>(QStringLiteral("startCycle"))->click();
    ASSERT_TRUE(waitUntil([&] { return !controller->busy() && controller->cycle(); }));
    settle();
    // The list has exactly one entry, so the cancelled attempt added nothing and the confirmed one
    // was sent once.
    EXPECT_EQ(sent(), QList<Operation>{Operation::calibrate});

    // The setup gives way to the progress; the two explanations stay.
    EXPECT_FALSE(has(view, QStringLiteral("dischargeTarget")));
    EXPECT_FALSE(has(view, QStringLiteral("dischargeButton")));
    EXPECT_EQ(text(view, QStringLiteral("cyclePhase")), QStringLiteral("Resting at full"));
    EXPECT_EQ(text(view, QStringLiteral("cycleProgress")), QStringLiteral("Target: 20% \u00B7 Rest remaining: 1:05"));
    EXPECT_TRUE(has(view, QStringLiteral("cycleCalibrationNote")));
    EXPECT_TRUE(has(view, QStringLiteral("cycleOptionalNote")));
    settle();
    talvorn::testing::writeShot(view, QStringLiteral("battery-charge-cycle"));

    // The label follows the phase: resting shows "Rest remaining", discharging shows "Time limit
    // remaining". Here 7200 seconds become 2:00.
    answerWith(running(Phase::discharging, 7200, QStringLiteral("Discharging toward 20%.")));
    EXPECT_EQ(text(view, QStringLiteral("cycleProgress")), QStringLiteral("Target: 20% \u00B7 Time limit remaining: 2:00"));
    EXPECT_EQ(text(view, QStringLiteral("cycleMessage")), QStringLiteral("Discharging toward 20%."));

    // Stop sends stop; the last message stays once the cycle has ended.
    ChargeReply ended = systemReply();
    ended.cycleMessage = QStringLiteral("Calibration stopped.");
    // Set before the click so that it answers the stop request. The view must then bring back the
    // setup controls and still show the message that came with this reply.
    reply = ended;
    helper.frames.clear();
    button(view, QStringLiteral("stopCycleButton"))->click();
    ASSERT_TRUE(waitUntil([&] { return !controller->busy(); }));
    settle();
    EXPECT_EQ(sent(), QList<Operation>{Operation::stop});
    EXPECT_TRUE(has(view, QStringLiteral("dischargeTarget")));
    EXPECT_EQ(text(view, QStringLiteral("cycleMessage")), QStringLiteral("Calibration stopped."));
}

} // namespace
} // namespace talvorn
