/*
 * Drives the keep-awake detail as a user would, clicking buttons found by their titles, and then
 * compares two sides: the sessions and preferences in the controller, and the labels and buttons
 * the widget shows. The controller runs on fakes, so time moves when a test advances the clock.
 * Controller state reaches the widget through the event loop, so tests that change the controller
 * directly pump events before they look at the detail again.
 */
#include "TALVORN/shell/panel/KeepAwakeDetail.h"

#include "TALVORN/kit/KitSwitch.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/shell/panel/PanelChoice.h"
#include "tests/power/keepawake/PowerTestFixture.h"
#include "tests/support/TestSupport.h"

#include <QTest>

namespace talvorn {
namespace {

using namespace std::chrono_literals;

class KeepAwakeDetailTest : public ::testing::Test {
protected:
    // The detail gets a real size and is shown because the mouse clicks below are aimed at the
    // laid-out position of a button.
    KeepAwakeDetailTest() {
        detail.resize(336, 360);
        detail.show();
    }
    // Looks the button up anew on each call because a click can swap the set of buttons: "30 min"
    // is gone once a session runs. A failed assertion here leaves this helper, not the test that
    // called it.
    void click(const QString& title) {
        QAbstractButton* button = detail.button(title);
        ASSERT_TRUE(button) << title.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        testing::pumpEvents();
    }
    const QList<KeepAwakeSession>& sessions() const { return awake.controller->sessions(); }

    // Declared before the detail, whose initializer reads the controller and the current time from
    // it. Destruction runs in reverse, so the detail goes before the controller it refers to.
    testing::AwakeOnFakes awake;
    int opened = 0;
    KeepAwakeDetail detail{*awake.controller, awake.now(), [this] { ++opened; }};
};

TEST_F(KeepAwakeDetailTest, WithoutSessionsSixDurationsStartOneAndTheDetailTurnsToTheRunningFace) {
    for (const char* title : {"15 min", "30 min", "1 hour", "2 hours", "4 hours", "Until I stop"})
        EXPECT_TRUE(detail.button(QString::fromUtf8(title))) << title;
    auto* hour = static_cast<PanelChoice*>(detail.button(QStringLiteral("1 hour")));
    EXPECT_TRUE(hour->isSelected()) << "drawn selected although nothing runs";
    EXPECT_FALSE(static_cast<PanelChoice*>(detail.button(QStringLiteral("15 min")))->isSelected());
    testing::writeShot(detail, QStringLiteral("keepawake-detail-chooser"));

    click(QStringLiteral("15 min"));
    ASSERT_EQ(sessions().size(), 1);
    // 15 minutes are 900 seconds, counted from the session's own start.
    EXPECT_EQ(sessions().first().endsAt, sessions().first().startedAt.addSecs(900));
    EXPECT_EQ(detail.timeLeftText(), QStringLiteral("15m left"));
    EXPECT_FALSE(detail.button(QStringLiteral("30 min")));
    EXPECT_TRUE(detail.button(QStringLiteral("Stop")));
    testing::writeShot(detail, QStringLiteral("keepawake-detail-running"));

    // The label follows the clock.
    awake.fakes.clock->advance(std::chrono::minutes(5));
    // Five of the fifteen minutes are gone, which leaves 10. Rebuilding by hand spares the test a
    // wait for the widget to refresh itself.
    detail.rebuild();
    EXPECT_EQ(detail.timeLeftText(), QStringLiteral("10m left"));

    click(QStringLiteral("Stop"));
    EXPECT_TRUE(sessions().isEmpty());
    EXPECT_TRUE(detail.button(QStringLiteral("Until I stop")));

    click(QStringLiteral("Until I stop"));
    ASSERT_EQ(sessions().size(), 1);
    // An open-ended session is one without an end, not one with a very distant end.
    EXPECT_EQ(sessions().first().endsAt, std::nullopt);
    EXPECT_EQ(detail.timeLeftText(), QStringLiteral("Until you stop it"));
}

TEST_F(KeepAwakeDetailTest, MoreTimeGoesOnlyToTimedSessionsStartedByHand) {
    const QUuid timed = awake.start(600);
    awake.start(std::nullopt);
    testing::pumpEvents();
    // One open-ended session decides the label, although the other session has ten minutes left.
    EXPECT_EQ(detail.timeLeftText(), QStringLiteral("Until you stop it"));
    click(QStringLiteral("+15 min"));
    EXPECT_EQ(sessions().first().id, timed);
    // The 600 seconds it started with plus 900 from the button make 1500. The open-ended session
    // has no end to move and stays as it was.
    EXPECT_EQ(sessions().first().endsAt, sessions().first().startedAt.addSecs(1500));
    EXPECT_EQ(sessions().last().endsAt, std::nullopt);

    // Only sessions of rules: no more time, but Stop ends them too.
    awake.controller->endAllSessions();
    awake.start(3600, KeepAwakeRuleOrigin{QUuid::createUuid(), QStringLiteral("Rule"), QString()});
    testing::pumpEvents();
    EXPECT_EQ(detail.timeLeftText(), QStringLiteral("1h 00m left"));
    EXPECT_FALSE(detail.button(QStringLiteral("+15 min")));
    EXPECT_FALSE(detail.button(QStringLiteral("+1 hour")));
    click(QStringLiteral("Stop"));
    EXPECT_TRUE(sessions().isEmpty());
}

TEST_F(KeepAwakeDetailTest, ASessionNearTheSevenDayLimitKeepsItsEndAndTheMessageShows) {
    // 6 days, 23 hours and 30 minutes are 603,000 seconds, 1,800 short of the 604,800 in seven
    // days. Another hour would overshoot by half an hour, so the request is refused whole instead
    // of being cut to fit.
    awake.start(6 * 86'400 + 23 * 3600 + 30 * 60);
    testing::pumpEvents();
    const QDateTime end = *sessions().first().endsAt;
    click(QStringLiteral("+1 hour"));
    EXPECT_EQ(sessions().first().endsAt, end);
    ASSERT_TRUE(detail.messageText());
    EXPECT_EQ(detail.messageText()->text(), QStringLiteral("A timed session can have up to 7 days remaining."));
}

TEST_F(KeepAwakeDetailTest, TheScreenSwitchGovernsThePreferenceAndEveryActiveSession) {
    awake.start(600);
    awake.start(1200);
    testing::pumpEvents();
    KitSwitch* screen = detail.screenSwitch();
    EXPECT_TRUE(screen->isChecked()) << "display sleep is allowed by default";
    // The switch is the inverse of the preference: checked means the display may sleep, so this
    // click, which unchecks it, turns keepDisplayAwake on.
    QTest::mouseClick(screen, Qt::LeftButton);
    testing::pumpEvents();
    EXPECT_TRUE(awake.controller->preferences().keepDisplayAwake);
    for (const KeepAwakeSession& session : sessions())
        EXPECT_TRUE(session.keepDisplayAwake);
    EXPECT_EQ(awake.fakes.keepAwake->heldDisplayFlag(), std::optional(true));

    // The switch is fetched again, so this click does not depend on the earlier widget having
    // outlived the change.
    QTest::mouseClick(detail.screenSwitch(), Qt::LeftButton);
    testing::pumpEvents();
    EXPECT_FALSE(awake.controller->preferences().keepDisplayAwake);
    for (const KeepAwakeSession& session : sessions())
        EXPECT_FALSE(session.keepDisplayAwake);
    EXPECT_EQ(awake.fakes.keepAwake->heldDisplayFlag(), std::optional(false));
}

TEST_F(KeepAwakeDetailTest, SwitchedOffTheDurationsAreDisabledButTheSwitchAndThePageRowStillWork) {
    awake.controller->setEnabled(false);
    testing::pumpEvents();
    ASSERT_TRUE(detail.durationGrid());
    EXPECT_FALSE(detail.durationGrid()->isEnabled());
    // Clicked directly because the button is still there, merely disabled through its grid, and
    // the click must start no session.
    QTest::mouseClick(detail.button(QStringLiteral("15 min")), Qt::LeftButton);
    EXPECT_TRUE(sessions().isEmpty());
    click(QStringLiteral("Until a time, an app or a download…"));
    EXPECT_EQ(opened, 1);
    QTest::mouseClick(detail.screenSwitch(), Qt::LeftButton);
    EXPECT_TRUE(awake.controller->preferences().keepDisplayAwake);
}

} // namespace
} // namespace talvorn
