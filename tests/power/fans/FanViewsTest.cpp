/*
 * Drives the fan page, the two editors and the menu against a real FanControlController, whose
 * service, clock, storage and search for other fan software come from the Views fixture. A click
 * goes from the widget through the controller to the scripted service, and the answer comes back
 * from the event loop, so a test has to wait with waitUntil or settle before it checks the effect.
 * Views is built first in each test and so destroyed last, because the widgets are given its
 * controller. Several tests also write a screenshot of the state they have reached.
 */
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/power/fans/FanControlController.h"
#include "TALVORN/power/fans/FanControlMenu.h"
#include "TALVORN/power/fans/FanControlPage.h"
#include "TALVORN/power/fans/FanProfileEditor.h"
#include "TALVORN/power/fans/FanQuickControls.h"
#include "TALVORN/power/fans/FanRuleEditor.h"
#include "TALVORN/power/fans/FanStatusCard.h"
#include "platform/testing/FakeContinuousClock.h"
#include "tests/kit/KitShots.h"
#include "tests/power/fans/ScriptedFanService.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QScrollArea>
#include <QSlider>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using fantest::ScriptedFanService;
using Operation = FanRequest::Operation;
using Status = FanServiceAccess::Status;
using talvorn::testing::waitUntil;

// Quorvel for the views: two fans of 1200…6000 and 1000…5000 RPM and one sensor; a start settles and
// turns active on its first renewal.
std::optional<FanReply> twoFans(const FanRequest& request) {
    // Starts from the one-fan answer of fantest::helper, so id, lease and state follow its rules,
    // and then swaps in two fans with different ranges to show that each fan gets its own speed.
    auto reply = fantest::helper(request);
    if (!reply)
        return reply;
    // The second and third values are the limits and the fifth is the target, which a new profile
    // takes as its manual speed.
    reply->fans = {FanControlReading{0, 1200, 6000, 0, 1200, 1250},
                   FanControlReading{1, 1000, 5000, 0, 1000, 1010}};
    if (request.operation == Operation::start || request.operation == Operation::renew) {
        // A start echoes the requested profile. A renewal carries none here, so Views fills it in
        // from the last start.
        reply->profile =
            request.operation == Operation::start ? request.profile : std::optional<FanProfile>();
        // The mode changes together with the lease, so a running reply never shows fans that are
        // still in mode 0.
        for (FanControlReading& fan : reply->fans)
            fan.mode = 1;
    }
    return reply;
}

// Owns everything the controller is given. The lambdas capture this, so the fixture has to stay
// where it was built; its unique_ptr member already rules out a copy.
struct Views {
    ScriptedFanService service;
    platform::FakeContinuousClock clock;
    // The library as last saved. It stays empty until the first save, so every test begins without
    // profiles.
    std::optional<QByteArray> stored;
    // Names of other fan software. The controller's search and the scripted answer both read this
    // list, so one assignment produces the warning and blocks starts alike.
    QStringList others;
    // Counts how often the page asked for the module to be switched on.
    int enables = 0;
    std::unique_ptr<FanControlController> controller;
    // The profile of the latest start request, kept for renewals and for the tests that check
    // which speeds were sent.
    std::optional<FanProfile> lastStarted;

    // The status and the answer are set before the controller exists, because enabling it may
    // already question the service, and an unset answer replies with nothing.
    explicit Views(Status status = Status::enabled) {
        service.current = status;
        // Runs inside send, at the moment of the request, so it sees the fixture as it is then and
        // not as it is on delivery.
        service.answer = [this](const FanRequest& request) {
            auto reply = twoFans(request);
            if (reply && request.operation == Operation::start)
                lastStarted = request.profile;
            // A renewal answers with the profile that runs.
            if (reply && request.operation == Operation::renew)
                reply->profile = lastStarted;
            // Quorvel refuses starts while other fan software runs.
            if (reply && !others.isEmpty())
                reply->canStart = false;
            return reply;
        };
        // The load function returns an empty optional inside a successful expected, so a first run
        // means "nothing stored" and not "reading failed".
        controller = std::make_unique<FanControlController>(FanControlController::Dependencies{
            service, clock, [this]() -> std::expected<std::optional<QByteArray>, QString> { return stored; },
            [this](const QByteArray& bytes) -> std::expected<void, QString> {
                // What is saved here is what the load function hands out from then on.
                stored = bytes;
                return {};
            },
            true, std::nullopt,
            [this] {
                return others;
            }});
        controller->setEnabled(true);
        // The constructor returns with the controller idle, so a test's first action does not
        // collide with the initial load.
        settle();
    }
    // The search for other fan software runs on the thread pool and reads this fixture's list: it must
    // be over before the list goes.
    ~Views() {
        // The controller goes first, so that it cannot queue another search while the pool is
        // being drained.
        controller.reset();
        testing::waitForPooledWork();
    }
    void settle() {
        // Waits for both conditions, since the controller can be idle while its initial state is
        // still loading. A timeout is not reported here; it shows up in the checks that follow.
        waitUntil([this] { return !controller->busy() && !controller->loadingInitialState(); }, 2000);
    }
    // Fetches a reply without showing a page. Tests that call makeNewProfile need it first,
    // because the fans and their limits are taken from that reply.
    void status() {
        bool done = false;
        controller->perform(Operation::status, std::nullopt, false, [&done] { done = true; });
        waitUntil([&done] { return done; });
        settle();
    }
    FanControlPage::Dependencies page() {
        // The callback only counts. The controller was already enabled by the constructor, so
        // starting a profile works without it.
        return {*controller, [this] { ++enables; }, nullptr};
    }
};

// Puts the page in a host 760 wide and at least 900 high; a taller page keeps its height and is
// not cut off in the shot.
std::unique_ptr<QWidget> shotPage(QWidget* page) {
    auto host = testing::shotHost(page, 760);
    host->resize(760, std::max(host->height(), 900));
    return host;
}

// Writes the dark shot first and the light one second, and leaves the host visible in the light
// appearance.
void shootPage(QWidget& host, const QString& name) {
    KitEnvironment::setAppearance(&host, testing::darkAppearance());
    host.show();
    // Lets the pending layout and style changes run, or the shot could show the state before them.
    QCoreApplication::processEvents();
    testing::writeShot(host, name + QStringLiteral("-dark"));
    KitEnvironment::setAppearance(&host, testing::lightAppearance());
    QCoreApplication::processEvents();
    testing::writeShot(host, name + QStringLiteral("-light"));
}

// An empty string means that the button is missing or hidden. isVisibleTo asks relative to the
// page, so the answer is right even while the host itself has not been shown.
QString actionTitle(const FanControlPage& page) {
    auto* action = page.findChild<QAbstractButton*>(QStringLiteral("fanCardAction"));
    return action && action->isVisibleTo(&page) ? action->text() : QString();
}

TEST(FanViewsTest, WithoutTheServiceThePageOffersToInstallIt) {
    Views v(Status::notRegistered);
    auto* page = new FanControlPage(v.page());
    auto host = shotPage(page);
    shootPage(*host, QStringLiteral("fans-page-no-service"));
    EXPECT_EQ(page->statusCard()->titleText()->text(), QStringLiteral("Set up fan control"));
    EXPECT_EQ(page->statusCard()->detailText()->text(),
              QStringLiteral(
                  "Install the background service to choose a speed. This does not change fan control."));
    EXPECT_EQ(actionTitle(*page), QStringLiteral("Install Service"));
    EXPECT_FALSE(page->serviceGroup()->isVisibleTo(page));
    EXPECT_FALSE(page->quickControls()->choiceButton(FanQuickControls::Choice::half)->isEnabled());
    EXPECT_FALSE(page->quickControls()->choiceButton(FanQuickControls::Choice::automatic)->isEnabled());
    EXPECT_TRUE(v.service.sent.empty()) << "nothing is asked of a service that is not there";

    // The click first counts an enable and then registers the service. The script changes its
    // status to enabled only from the event loop, hence the waits below.
    page->findChild<QAbstractButton*>(QStringLiteral("fanCardAction"))->click();
    EXPECT_EQ(v.enables, 1) << "installing switches the module on first";
    ASSERT_TRUE(waitUntil([&] { return v.controller->serviceStatus() == Status::enabled; }));
    EXPECT_TRUE(waitUntil([&] { return page->serviceGroup()->isVisibleTo(page); }));
}

TEST(FanViewsTest, HalfStartsAQuickProfileThatTheCardAndPresetsShowRunning) {
    Views v;
    auto* page = new FanControlPage(v.page());
    auto host = shotPage(page);
    // Showing the host is what triggers the first status request; this test does not call status()
    // itself.
    host->show();
    ASSERT_TRUE(waitUntil([&] { return v.controller->reply().has_value(); })) << "the page asks when shown";
    v.settle();
    EXPECT_EQ(page->statusCard()->titleText()->text(), QStringLiteral("Controlled by the system"));
    FanQuickControls& quick = *page->quickControls();
    // Automatic is checked because the system is in control, and disabled because there is no
    // lease to give up.
    EXPECT_TRUE(quick.choiceButton(FanQuickControls::Choice::automatic)->isChecked());
    EXPECT_FALSE(quick.choiceButton(FanQuickControls::Choice::automatic)->isEnabled())
        << "nothing to hand back";
    // Half lies in the middle of the first fan's range: 1200 + 0.5 × (6000 − 1200) = 3600.
    EXPECT_EQ(quick.speedText()->text(), QStringLiteral("3600 rpm"));

    quick.choiceButton(FanQuickControls::Choice::half)->click();
    // The lease arrives with the reply to the start, and the controller may still be busy after
    // that, so both are awaited.
    ASSERT_TRUE(waitUntil([&] { return v.controller->holdsLease() && !v.controller->busy(); }));
    ASSERT_TRUE(v.lastStarted);
    EXPECT_EQ(v.lastStarted->name, QStringLiteral("Quick: 50 %"));
    // Each fan is scaled within its own limits: 3600 for the first, and 1000 + 0.5 × (5000 − 1000)
    // = 3000 for the second.
    EXPECT_EQ(v.lastStarted->rules[0].manualRPM, 3600);
    EXPECT_EQ(v.lastStarted->rules[1].manualRPM, 3000);
    EXPECT_GE(v.enables, 1);
    EXPECT_TRUE(quick.choiceButton(FanQuickControls::Choice::half)->isChecked());
    EXPECT_FALSE(quick.choiceButton(FanQuickControls::Choice::max)->isChecked());
    EXPECT_TRUE(quick.choiceButton(FanQuickControls::Choice::automatic)->isEnabled());
    EXPECT_EQ(page->statusCard()->titleText()->text(), QStringLiteral("Controlled by TALVORN"));
    // One row for each of the two fans in the reply.
    EXPECT_EQ(page->statusCard()->rowTexts().size(), 2);
    EXPECT_EQ(actionTitle(*page), QStringLiteral("Use Automatic"));
    shootPage(*host, QStringLiteral("fans-page-running"));

    // A custom speed that the helper refuses keeps its hint about the unapplied speed.
    quick.setDraftFraction(0.333);
    EXPECT_EQ(quick.hint()->text(), QStringLiteral("Not applied yet. Choose Apply to change the fan speed."));
    // Replaces the fixture's whole answer, so lastStarted is no longer updated from here on. A
    // start now comes back in the automatic state, without a lease and with a message.
    v.service.answer = [](const FanRequest& request) -> std::optional<FanReply> {
        auto reply = twoFans(request);
        if (reply && request.operation == Operation::start) {
            reply->state = FanReply::State::automatic;
            reply->lease.reset();
            reply->message = QStringLiteral("Stop the active profile before starting another.");
        }
        return reply;
    };
    quick.applyButton()->click();
    v.settle();
    // The draft counts as edited until a start succeeds, so the user does not lose the chosen
    // speed to a refusal.
    EXPECT_TRUE(quick.draft().isEdited);
    EXPECT_EQ(quick.hint()->text(), QStringLiteral("Not applied yet. Choose Apply to change the fan speed."));
}

TEST(FanViewsTest, OtherFanSoftwareIsNamedWhileNoProfileRuns) {
    Views v;
    // Set before the page exists, so the search that the page sets off already finds the name.
    v.others = {QStringLiteral("thinkfan")};
    auto* page = new FanControlPage(v.page());
    auto host = shotPage(page);
    host->show();
    // The search ends on another thread and the row is built after that, so the test waits for the
    // name and for the row.
    ASSERT_TRUE(waitUntil(
        [&] { return !v.controller->otherFanApps().isEmpty() && page->quickControls()->warningRow(); }));
    EXPECT_EQ(page->quickControls()->warningText()->text(),
              FanQuickControls::otherAppsMessage(v.others, false));
    EXPECT_FALSE(page->quickControls()->findChild<QAbstractButton*>(QStringLiteral("fanQuitOther")))
        << "a daemon is named, never offered Quit";
    shootPage(*host, QStringLiteral("fans-page-other-app"));
}

TEST(FanViewsTest, ProfileRowsFollowTheLibraryAndItsLimit) {
    Views v;
    // Without this reply there would be no fans to build the new profile from.
    v.status();
    auto* page = new FanControlPage(v.page());
    auto host = shotPage(page);
    EXPECT_EQ(page->emptyText()->text(), QStringLiteral("No saved profiles yet."));
    EXPECT_TRUE(page->newProfileButton()->isEnabled());

    // Each rule takes the fan's target as manual speed and the reply's sensor, and gets a curve
    // from the minimum at 35 degrees to the maximum at 75.
    const FanProfile fresh = FanControlPage::makeNewProfile(v.controller->reply());
    ASSERT_EQ(fresh.rules.size(), 2);
    EXPECT_EQ(fresh.rules[0].manualRPM, 1200);
    EXPECT_EQ(fresh.rules[0].sensorID, QStringLiteral("TC0D"));
    EXPECT_EQ(fresh.rules[1].points, (QList<FanCurvePoint>{{35, 1000}, {75, 5000}}));
    ASSERT_TRUE(v.controller->saveProfile(fresh));
    ASSERT_TRUE(page->profileButton(fresh.id, QStringLiteral("start")));
    // The spoken name joins the action with the profile's name, "Start" and "New Profile", so that
    // rows can be told apart.
    EXPECT_EQ(page->profileButton(fresh.id, QStringLiteral("start"))->accessibleName(),
              QStringLiteral("Start New Profile"));
    EXPECT_FALSE(page->emptyText()->isVisibleTo(page));

    // A target below the fan's minimum starts the new profile's speed at the minimum.
    FanControlReading low{3, 1500, 4000, 0, 900, 900};
    EXPECT_EQ(FanControlPage::defaultRule(low, std::nullopt).manualRPM, 1500);
    // The upper limit works the same way: 4500 is cut to the fan's maximum of 4000.
    low.target = 4500;
    EXPECT_EQ(FanControlPage::defaultRule(low, std::nullopt).manualRPM, 4000);

    // With the profile saved above, the loop fills the library to exactly its maximum.
    for (int i = 1; i < FanProfileLibrary::maximumProfiles; ++i) {
        FanProfile more = fresh;
        // Rows are looked up by id, so every copy needs its own.
        more.id = QUuid::createUuid();
        more.name = QStringLiteral("Profile %1").arg(i);
        ASSERT_TRUE(v.controller->saveProfile(more));
        // At i = 30 the library holds the first profile and 30 copies, one short of the limit, so
        // one more must still be allowed.
        if (i == FanProfileLibrary::maximumProfiles - 2) {
            EXPECT_TRUE(page->newProfileButton()->isEnabled()) << "31 profiles";
        }
    }
    EXPECT_FALSE(page->newProfileButton()->isEnabled()) << "32 profiles";

    // The box opens without blocking, which lets the test find it and click its button on the next
    // lines.
    page->requestDelete(fresh);
    auto* box = page->findChild<QMessageBox*>();
    ASSERT_TRUE(box);
    box->findChild<QAbstractButton*>(QStringLiteral("fanConfirmDelete"))->click();
    // A null button means that the row is gone. The row may disappear only after further events,
    // so this is awaited.
    EXPECT_TRUE(waitUntil([&] { return !page->profileButton(fresh.id, QStringLiteral("start")); }));
    EXPECT_EQ(v.controller->library()->profiles.size(), FanProfileLibrary::maximumProfiles - 1);
}

TEST(FanViewsTest, TheProfileEditorSavesItsCopyOnlyOnSave) {
    Views v;
    v.status();
    FanProfile profile = FanControlPage::makeNewProfile(v.controller->reply());
    // Adds a rule for fan 7, which the reply does not list. It gets a section, titled "Fan 8"
    // because titles count from one, but no editor, and it keeps Save disabled.
    profile.rules.append(FanControlRule{7, FanControlRule::Mode::manual, 2000, {}, {}, 2, 100});
    FanProfileEditor editor(*v.controller, profile, nullptr, [](const QString& id) -> std::optional<QString> {
        return id == QStringLiteral("TC0D") ? std::optional<QString>(QStringLiteral("CPU Package"))
                                            : std::nullopt;
    });
    EXPECT_EQ(editor.sectionTitles(),
              (QStringList{QStringLiteral("Fan 1"), QStringLiteral("Fan 2"), QStringLiteral("Fan 8")}));
    EXPECT_EQ(editor.ruleEditors().size(), 2) << "a fan without limits is not edited";
    EXPECT_FALSE(editor.saveButton()->isEnabled());
    EXPECT_EQ(editor.messageText()->text(), QStringLiteral("A fan in this profile is unavailable."));
    testing::writeShot(editor, QStringLiteral("fans-profile-editor"));

    // The same profile without the extra rule, so every fan in it is available and Save can be
    // used.
    FanProfileEditor fits(*v.controller, FanControlPage::makeNewProfile(v.controller->reply()), nullptr);
    // Cleared first so that the typed text is the whole name. Real key events take the path a
    // user's typing takes.
    fits.nameField()->setText(QString());
    QTest::keyClicks(fits.nameField(), QStringLiteral("Quiet desk"));
    EXPECT_TRUE(fits.saveButton()->isEnabled());
    EXPECT_FALSE(v.controller->library()->profiles.size()) << "nothing stored before Save";
    fits.saveButton()->click();
    // Asserts the size before the next line reads the first element.
    ASSERT_EQ(v.controller->library()->profiles.size(), 1);
    EXPECT_EQ(v.controller->library()->profiles[0].name, QStringLiteral("Quiet desk"));
    EXPECT_EQ(fits.result(), QDialog::Accepted);
}

TEST(FanViewsTest, TheRuleEditorKeepsTheCurveWithinItsPointLimits) {
    // The sensor TZZZ is not among the readings given to the editor, and the last point lies just
    // 3 degrees below the highest allowed temperature.
    FanControlRule rule{
        0, FanControlRule::Mode::curve, 2500, QStringLiteral("TZZZ"), {{40, 1200}, {107, 6000}}, 2, 100};
    FanRuleEditor editor(rule, {1200, 6000}, {FanSensorReading{QStringLiteral("TC0D"), 51}},
                         [](const QString& id) -> std::optional<QString> {
                             return id == QStringLiteral("TC0D")
                                        ? std::optional<QString>(QStringLiteral("CPU Package"))
                                        : std::nullopt;
                         });
    // One entry for the known sensor and one that keeps the rule's missing sensor selected, so
    // that opening the editor does not change the rule.
    EXPECT_EQ(editor.sensorPicker()->count(), 2);
    EXPECT_EQ(editor.sensorPicker()->itemText(0), QStringLiteral("CPU Package"));
    EXPECT_EQ(editor.sensorPicker()->currentText(), QStringLiteral("Unavailable Sensor"));
    EXPECT_FALSE(editor.removeButtons()[0]->isEnabled()) << "two points stay";
    EXPECT_TRUE(editor.addButton()->isEnabled());
    editor.addButton()->click();
    // The new point continues from the last one: it keeps 6000 RPM and lands on the limit of 110.
    EXPECT_EQ(editor.rule().points.last(), (FanCurvePoint{110, 6000}));
    EXPECT_FALSE(editor.addButton()->isEnabled()) << "110 °C is the highest point";
    EXPECT_TRUE(editor.removeButtons()[0]->isEnabled());
    editor.removeButtons()[0]->click();
    // Lets the editor finish any queued work on its rows before the buttons are read again.
    QCoreApplication::processEvents();
    EXPECT_EQ(editor.rule().points.size(), 2);
    // The first of the three points was removed, and the remaining buttons are numbered from one
    // again.
    EXPECT_EQ(editor.removeButtons()[0]->accessibleName(), QStringLiteral("Remove Point 1"));

    editor.sensorPicker()->setCurrentIndex(0);
    EXPECT_EQ(editor.rule().sensorID, QStringLiteral("TC0D"));
    EXPECT_EQ(editor.sensorPicker()->count(), 1) << "the unavailable choice goes once another is picked";
    // Going to manual and back must not lose the speed of the mode that is not shown.
    editor.setMode(FanControlRule::Mode::manual);
    editor.setMode(FanControlRule::Mode::curve);
    EXPECT_EQ(editor.rule().manualRPM, 2500);
    editor.resize(560, 420);
    testing::writeShot(editor, QStringLiteral("fans-rule-editor-curve"));
}

TEST(FanViewsTest, TheFansMenuFollowsTheController) {
    Views v;
    QMenu menu(QStringLiteral("Fans"));
    int opened = 0;
    auto* fans = new FanControlMenu(menu, *v.controller, [&opened] { ++opened; });
    v.controller->setEnabled(false);
    EXPECT_EQ(fans->statusItem()->text(), QStringLiteral("Fan Control Off"));
    // Refresh stays available while the module is off.
    EXPECT_TRUE(fans->refreshItem()->isEnabled());
    // Null while the library is empty, so the submenu is fetched again after the save below.
    EXPECT_FALSE(fans->profilesMenu());
    v.controller->setEnabled(true);
    v.status();
    EXPECT_EQ(fans->statusItem()->text(), v.controller->statusTitle());
    // Unlike the page's Automatic button, this item is enabled although no profile is running.
    EXPECT_TRUE(fans->automaticItem()->isEnabled());

    FanProfile saved = FanControlPage::makeNewProfile(v.controller->reply());
    saved.name = QStringLiteral("Desk & quiet");
    ASSERT_TRUE(v.controller->saveProfile(saved));
    ASSERT_TRUE(fans->profilesMenu());
    ASSERT_EQ(fans->profilesMenu()->actions().size(), 1);
    QAction* start = fans->profilesMenu()->actions().first();
    // Qt takes a single & in an action's text as a shortcut marker, so the name's own & has to be
    // doubled to be displayed.
    EXPECT_EQ(start->text(), QStringLiteral("Desk && quiet"));
    EXPECT_TRUE(start->isEnabled());
    // The same action is used again after switching off and on, so the menu has to update it in
    // place and not replace it.
    v.controller->setEnabled(false);
    EXPECT_FALSE(start->isEnabled()) << "the menu never switches the module on";
    v.controller->setEnabled(true);
    // Gets a new reply and waits until the controller is idle before the start is triggered.
    v.status();
    start->trigger();
    EXPECT_TRUE(waitUntil([&] { return v.controller->holdsLease() && !v.controller->busy(); }));
    // The second entry opens the page. The test finds it by position, so reordering the menu
    // breaks this line.
    menu.actions()[1]->trigger();
    EXPECT_EQ(opened, 1);
    // popup returns at once, where exec would block the test until the menu closes.
    menu.popup(QPoint(40, 40));
    QCoreApplication::processEvents();
    testing::writeShot(menu, QStringLiteral("actions-fans-menu"));
    menu.hide();
}

} // namespace
} // namespace talvorn
