/*
 * Tests the complete charging page: which of its controls exist, which are enabled and what its
 * texts say. The page draws on the controller's state, which scripted replies change, and on facts
 * handed in by the test about other running utilities and battery monitoring. The cases cover the
 * thresholds text, a computer without charge control, the way from an unverified service through a
 * running limit to a cancelled check, and installation. Most checks run on a page that stays open,
 * so they also show that it redraws itself.
 */
#include "TALVORN/kit/KitStepper.h"
#include "TALVORN/power/charge/ChargeCompatibility.h"
#include "TALVORN/power/chargepages/BatteryChargeCycleView.h"
#include "TALVORN/power/chargepages/BatteryChargeProfilesView.h"
#include "TALVORN/power/chargepages/BatteryChargingView.h"
#include "TALVORN/power/chargepages/ChargeDisclosure.h"
#include "tests/power/chargepages/ChargePagesFixture.h"

namespace talvorn {
namespace {

using testing::ChargePagesFixture;

class BatteryChargingViewTest : public ChargePagesFixture {
protected:
    // As a member of the derived class the page is destroyed before the fixture's controller,
    // which it refers to.
    std::unique_ptr<BatteryChargingView> page;

    // The facts hold the names of other charging utilities and whether monitoring is on; the
    // default is no utility and monitoring on.
    void open(BatteryChargingView::Facts facts = {{}, true}, bool withSettings = true) {
        page.reset();
        // Set before the page is built, so that its first layout already knows whether there are
        // approval settings to open.
        registration->approvalSettings = withSettings;
        page = std::make_unique<BatteryChargingView>(*controller);
        page->setFacts(facts);
        page->resize(640, 900);
        page->show();
        // Showing the page can send a status request of its own. Waiting for it keeps its answer
        // from arriving in the middle of a test.
        ASSERT_TRUE(waitUntil([&] { return !controller->busy(); }));
        settle();
    }
    bool enabled(const QString& name) const {
        // A missing button counts as not enabled, so a false result alone does not prove that the
        // button is there.
        QAbstractButton* b = button(*page, name);
        return b && b->isEnabled();
    }
    // True as soon as the widget exists, even inside a collapsed group; tests that need real
    // visibility ask isVisible().
    bool shown(const QString& name) const { return has(*page, name); }
};

TEST_F(BatteryChargingViewTest, thresholdsFollowTheActiveThenTheSelectedProfile) {
    // With an unreadable library there is no profile to select, and the text must still give
    // usable values: 55%, 40 degrees and, three degrees lower, 37.
    store.values.insert(ChargeProfileLibrary::storageSuffix, QByteArray("{broken"));
    make();
    EXPECT_TRUE(BatteryChargingView::thresholdsText(*controller)
                    .startsWith(QStringLiteral("Charging resumes at or below 55%. Temperature protection pauses charging at "
                                               "40 \u00B0C and resumes at 37 \u00B0C.")));

    // Emptying the store makes the next controller start with its default profile again.
    store.values.clear();
    make();
    NamedChargeProfile desk = *controller->selectedProfile();
    // Saves the given values into the selected profile, then moves the limit away from the
    // profile's own, and returns the first sentence of the text without its full stop.
    const auto resumeWith = [&](ChargeProfile profile, int stepper) {
        desk.configuration = profile;
        EXPECT_TRUE(controller->saveProfile(desk));
        controller->setLimit(stepper);
        return BatteryChargingView::thresholdsText(*controller).section(QLatin1Char('.'), 0, 0);
    };
    // A resume level of 75 cannot hold with the limit at 60, so the text gives 55. The 10 in the
    // next case already lies below 60 and is kept.
    EXPECT_EQ(resumeWith({80, 75, 40}, 60), QStringLiteral("Charging resumes at or below 55%"));
    EXPECT_EQ(resumeWith({100, 10, 40}, 60), QStringLiteral("Charging resumes at or below 10%"));

    // Once a limit is active its own profile counts, not the saved one: resume at 62, pause at 45
    // and resume from heat at 42.
    ChargeReply held = activeReply();
    held.profile = ChargeProfile{70, 62, 45};
    answerWith(held);
    EXPECT_TRUE(BatteryChargingView::thresholdsText(*controller)
                    .startsWith(QStringLiteral("Charging resumes at or below 62%. Temperature protection pauses charging at "
                                               "45 \u00B0C and resumes at 42 \u00B0C.")));
}

TEST_F(BatteryChargingViewTest, aComputerWithoutChargeControlShowsWhyAndKeepsOnlyWhatStillWorks) {
    make(ChargeCompatibility::unsupportedMac, Status::notRegistered);
    open();
    const QString why = *ChargeCompatibilityText::sentence(ChargeCompatibility::unsupportedMac);
    EXPECT_FALSE(shown(QStringLiteral("charging.status")));
    EXPECT_EQ(text(*page, QStringLiteral("charging.compatibility")), why);
    EXPECT_TRUE(shown(QStringLiteral("systemChargingNote")));
    auto* saved = page->findChild<ChargeDisclosure*>(QStringLiteral("savedGroup"));
    ASSERT_TRUE(saved);
    EXPECT_FALSE(saved->isExpanded());
    EXPECT_FALSE(shown(QStringLiteral("installButton")));
    EXPECT_FALSE(shown(QStringLiteral("limitStepper")));
    EXPECT_FALSE(shown(QStringLiteral("removeButton")));
    EXPECT_FALSE(shown(QStringLiteral("monitoringNote")));
    // Showing the page must not contact a service that is not registered.
    EXPECT_TRUE(sent().isEmpty()) << "no request for a service that is not enabled";

    // Registered anyway: the controls show, and only what the controller accepts is enabled.
    make(ChargeCompatibility::unsupportedMac, Status::enabled);
    answerWith(systemReply(true));
    open();
    EXPECT_TRUE(shown(QStringLiteral("charging.status")));
    EXPECT_TRUE(enabled(QStringLiteral("returnButton")));
    EXPECT_TRUE(enabled(QStringLiteral("refreshControl")));
    EXPECT_TRUE(enabled(QStringLiteral("removeButton")));
    EXPECT_TRUE(page->findChild<KitStepper*>(QStringLiteral("limitStepper"))->isEnabled());
    // The reply was verified, so what keeps these buttons disabled is the computer's
    // compatibility.
    for (const char* name : {"checkButton", "startButton", "topUpButton", "dischargeCheckButton"})
        EXPECT_FALSE(enabled(QString::fromLatin1(name))) << name;
    EXPECT_FALSE(page->cycle()->isEnabled());

    // The status repeating the compatibility message stands once; the caption stays.
    answerWith([&] {
        ChargeReply failed = systemReply(false);
        failed.state = QStringLiteral("error");
        failed.message = why;
        return failed;
    }());
    EXPECT_EQ(text(*page, QStringLiteral("charging.status")), why);
    EXPECT_FALSE(shown(QStringLiteral("charging.compatibility")));
    EXPECT_TRUE(shown(QStringLiteral("systemChargingNote")));
    EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("charging.status"))->property("symbol").toString(),
              QStringLiteral("exclamationmark.triangle"));
    EXPECT_FALSE(enabled(QStringLiteral("repairButton")));
    EXPECT_TRUE(shown(QStringLiteral("openLoginItemsRepair")));
}

TEST_F(BatteryChargingViewTest, theControlsFollowVerificationTheLimitAndOtherUtilities) {
    make();
    answerWith(systemReply(false));
    open();
    EXPECT_EQ(sent().count(Operation::status), 2) << "one request from the test, one from showing the page";
    EXPECT_TRUE(enabled(QStringLiteral("checkButton")));
    EXPECT_TRUE(page->findChild<QWidget*>(QStringLiteral("charging.status"))->isVisible());
    EXPECT_FALSE(page->findChild<ChargeDisclosure*>(QStringLiteral("dischargeGroup"))->isExpanded());
    // The button exists inside the collapsed group, which is why this asks for visibility.
    EXPECT_FALSE(button(*page, QStringLiteral("dischargeCheckButton"))->isVisible());
    EXPECT_FALSE(enabled(QStringLiteral("startButton"))) << "not verified yet";
    EXPECT_FALSE(enabled(QStringLiteral("topUpButton")));
    EXPECT_FALSE(enabled(QStringLiteral("dischargeCheckButton")));

    // A profile saved from the page's own chooser survives the page redrawing around it.
    page->profiles()->newProfile();
    ASSERT_TRUE(page->profiles()->editor());
    page->profiles()->editor()->setName(QStringLiteral("Travel"));
    EXPECT_TRUE(page->profiles()->editor()->save());
    settle();
    EXPECT_EQ(controller->profileLibrary()->profiles.size(), 2);
    EXPECT_FALSE(page->profiles()->editor());
    EXPECT_TRUE(page->profiles()->isVisible());

    answerWith(systemReply(true));
    EXPECT_TRUE(enabled(QStringLiteral("startButton")));
    EXPECT_TRUE(enabled(QStringLiteral("dischargeCheckButton")));

    // Verification still holds from the reply above, so only the other utility can be what
    // disables the buttons.
    page->setFacts({{QStringLiteral("tlp")}, true});
    EXPECT_EQ(text(*page, QStringLiteral("competitors")), QStringLiteral("Also running: tlp"));
    EXPECT_TRUE(shown(QStringLiteral("competitorsNote")));
    for (const char* name : {"checkButton", "startButton", "dischargeCheckButton"})
        EXPECT_FALSE(enabled(QString::fromLatin1(name))) << name;

    page->setFacts({{}, false});
    EXPECT_TRUE(shown(QStringLiteral("monitoringNote")));
    EXPECT_FALSE(enabled(QStringLiteral("checkButton")));
    EXPECT_FALSE(enabled(QStringLiteral("startButton")));
    EXPECT_FALSE(page->cycle()->isEnabled());
    // Both facts go back to normal so that the checks below depend on the reply alone.
    page->setFacts({{}, true});
    EXPECT_FALSE(shown(QStringLiteral("monitoringNote")));

    // A running limit: the stepper and start wait, top-up is offered and the applied profile is named.
    ChargeReply held = activeReply();
    held.profile = ChargeProfile{70, 62, 45};
    // The reply is scripted as the answer to a start request, which puts the page into a running
    // limit of 70% with resume at 62%.
    answerWith(held, Operation::start);
    EXPECT_EQ(text(*page, QStringLiteral("appliedProfile")), QStringLiteral("Applied: Charging Profile \u00B7 70% limit \u00B7 62% resume"));
    EXPECT_FALSE(page->findChild<KitStepper*>(QStringLiteral("limitStepper"))->isEnabled());
    EXPECT_FALSE(enabled(QStringLiteral("startButton")));
    EXPECT_TRUE(enabled(QStringLiteral("topUpButton")));
    EXPECT_EQ(button(*page, QStringLiteral("topUpButton"))->text(), QStringLiteral("Top Up to 100%"));
    EXPECT_TRUE(page->cycle()->isEnabled());

    // Clearing the frames leaves only the requests of the two clicks below for sent() to list.
    helper.frames.clear();
    ChargeReply toppingUp = held;
    toppingUp.topUp = true;
    // The reply is only set, not sent for: the request has to come from the button itself.
    reply = toppingUp;
    button(*page, QStringLiteral("topUpButton"))->click();
    ASSERT_TRUE(waitUntil([&] { return !controller->busy(); }));
    settle();
    // The same button now serves to cancel, so the second click must send the other operation.
    EXPECT_EQ(button(*page, QStringLiteral("topUpButton"))->text(), QStringLiteral("Cancel Top Up"));
    button(*page, QStringLiteral("topUpButton"))->click();
    ASSERT_TRUE(waitUntil([&] { return !controller->busy(); }));
    EXPECT_EQ(sent(), (QList<Operation>{Operation::topUp, Operation::cancelTopUp}));

    // A check in progress shows its progress with Cancel Check, which disconnects.
    answerWith(systemReply(true));
    // Without a reply the helper stays silent, and the check remains in progress for as long as
    // the test needs.
    reply.reset();
    button(*page, QStringLiteral("checkButton"))->click();
    settle();
    ASSERT_TRUE(controller->isChecking());
    EXPECT_TRUE(shown(QStringLiteral("progressRow")));
    EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("progress"))->accessibleName(), QStringLiteral("Checking charging control"));
    EXPECT_FALSE(enabled(QStringLiteral("returnButton")));
    button(*page, QStringLiteral("cancelCheckButton"))->click();
    settle();
    // No answer ever came, so the controller can only be idle again because Cancel Check ended the
    // request.
    EXPECT_FALSE(controller->busy());
    EXPECT_FALSE(shown(QStringLiteral("progressRow")));
    page->setDischargeGroupExpanded(true);
    EXPECT_TRUE(button(*page, QStringLiteral("checkButton"))->isVisible());
    EXPECT_TRUE(button(*page, QStringLiteral("dischargeCheckButton"))->isVisible());
    EXPECT_TRUE(page->profiles()->isVisible());
    settle();
    // The page gets the height it needs at this width, so the picture shows all of it.
    page->resize(640, page->heightForWidth(640));
    settle();
    talvorn::testing::writeShot(*page, QStringLiteral("battery-charging"));
}

TEST_F(BatteryChargingViewTest, installingWaitsForApprovalAndOpensTheSettingsWhereThereAreSome) {
    make(ChargeCompatibility::eligible, Status::requiresApproval);
    open();
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_TRUE(shown(QStringLiteral("installNote")));
    // Registration has been made and waits for approval, so installing again is not offered.
    EXPECT_FALSE(enabled(QStringLiteral("installButton")));
    ASSERT_TRUE(shown(QStringLiteral("openLoginItems")));
    button(*page, QStringLiteral("openLoginItems"))->click();
    EXPECT_EQ(registration->approvalOpened, 1);
    EXPECT_FALSE(shown(QStringLiteral("removeButton")));

    // Opened again as on a system without approval settings, where the button to open them must be
    // absent.
    open({{}, true}, false);
    EXPECT_FALSE(shown(QStringLiteral("openLoginItems")));

    // The scripted registration is changed under the open page: not registered now, and enabled
    // once registration is asked for.
    registration->current = Status::notRegistered;
    registration->afterRegister = Status::enabled;
    answerWith(systemReply(false));
    ASSERT_TRUE(enabled(QStringLiteral("installButton")));
    button(*page, QStringLiteral("installButton"))->click();
    ASSERT_TRUE(waitUntil([&] { return !controller->busy(); }));
    settle();
    // One click must register exactly once, after which the page swaps the install button for the
    // check and remove buttons.
    EXPECT_EQ(registration->registers, 1);
    EXPECT_TRUE(shown(QStringLiteral("checkButton")));
    EXPECT_TRUE(shown(QStringLiteral("removeButton")));
    EXPECT_FALSE(shown(QStringLiteral("installButton")));
}

} // namespace
} // namespace talvorn
