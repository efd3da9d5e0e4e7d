/*
 * Runs the timer page against a real timer controller whose clock, defaults and notifications are
 * fakes. Time moves only when a test advances the clock, and the page then has to be ticked with
 * the controller's time before its face shows the new state. Input goes the other way, from the
 * typed field or a button of the face to the controller, whose run the tests read back. The last
 * test leaves time aside and checks how the preset row gives way when it gets narrow.
 */
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Page.h"
#include "TALVORN/kit/V3Section.h"
#include "TALVORN/launcher/timer/Timer.h"
#include "TALVORN/launcher/timer/TimerPage.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeNotifications.h"
#include "tests/support/TestSupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace talvorn {
namespace {

struct TimerPageTest : ::testing::Test {
    // The controller is built from these three fakes, so they have to be declared before it and
    // are destroyed after it.
    platform::FakeDefaults defaults;
    platform::FakeContinuousClock clock;
    platform::FakeNotifications notifications;
    TimerController timer{{defaults, clock, &notifications}};

    // Stands in for the page's regular refresh: hands it the controller's current time, so that
    // the face agrees with the clock just advanced.
    void settle(TimerPage& page) { page.tick(timer.now()); }
};

TEST_F(TimerPageTest, IdleShowsTheRememberedLengthAndATypedLengthStartsOnReturn) {
    TimerPage page(V3PageDestination{QStringLiteral("timer"), QStringLiteral("Timer"), QStringLiteral("timer"), {}},
                   timer, defaults);
    page.resize(900, 900);
    page.show();
    EXPECT_EQ(page.face().clockText(), QStringLiteral("10:00"));
    EXPECT_EQ(page.face().statusText(), QStringLiteral("Choose a timer below."));
    EXPECT_TRUE(page.face().buttonTitles().isEmpty());
    EXPECT_EQ(page.nowSection().title(), QStringLiteral("Nothing running"));
    // isVisible() is also false for children of a window that is not shown, so this check means
    // something only after page.show().
    EXPECT_FALSE(page.focusCount()->isVisible());
    testing::writeShot(page, QStringLiteral("timer-page-idle"));

    // Text that is no duration disables the button, and Return must obey the same rule: no run
    // starts and the text stays for correction.
    QTest::keyClicks(page.customField(), QStringLiteral("abc"));
    EXPECT_FALSE(page.customStart()->isEnabled());
    QTest::keyClick(page.customField(), Qt::Key_Return);
    EXPECT_FALSE(timer.run());
    EXPECT_EQ(page.customField()->text(), QStringLiteral("abc"));

    // Without this the keys would be added to the rejected text, giving "abc90s".
    page.customField()->clear();
    QTest::keyClicks(page.customField(), QStringLiteral("90s"));
    EXPECT_TRUE(page.customStart()->isEnabled());
    QTest::keyClick(page.customField(), Qt::Key_Return);
    ASSERT_TRUE(timer.run());
    EXPECT_EQ(timer.run()->length, 90.0);
    // A typed length also becomes the remembered one, and the field is emptied once the run has
    // started.
    EXPECT_EQ(timer.preferences().countdownSeconds, 90);
    EXPECT_TRUE(page.customField()->text().isEmpty());
    EXPECT_EQ(page.nowSection().title(), QStringLiteral("Timer"));
    // 90 − 30 leaves 60 seconds, shown as 1:00.
    clock.advance(30s);
    settle(page);
    EXPECT_EQ(page.face().clockText(), QStringLiteral("1:00"));
    EXPECT_EQ(page.face().buttonTitles(), (QStringList{"Pause", "Stop"}));
    testing::writeShot(page, QStringLiteral("timer-page-countdown"));

    // 30 + 64 = 94 seconds, 4 past the end of the 90. The clock counts on with a plus sign, Pause
    // is no longer offered, and progress stays at 1.0 instead of rising to 94/90.
    clock.advance(64s);
    settle(page);
    EXPECT_EQ(page.face().clockText(), QStringLiteral("+0:04"));
    EXPECT_EQ(page.face().statusText(), QStringLiteral("Time's up."));
    EXPECT_TRUE(page.face().isTimeUp());
    EXPECT_EQ(page.face().buttonTitles(), QStringList{"Stop"});
    EXPECT_EQ(timer.run()->progress(timer.now()), 1.0);
}

TEST_F(TimerPageTest, AFocusRunOffersSkipAndTheCompactFaceOnlyStartOnceOver) {
    TimerPage page(V3PageDestination{QStringLiteral("timer"), QStringLiteral("Timer"), QStringLiteral("timer"), {}},
                   timer, defaults);
    page.resize(900, 900);
    page.show();
    // A second face on the same controller, outside the page. The page's tick does not reach it,
    // so it needs its own setNow.
    TimerFace compact(timer, true);
    timer.start();
    settle(page);
    compact.setNow(timer.now());
    EXPECT_EQ(page.nowSection().title(), QStringLiteral("Focus"));
    EXPECT_EQ(page.face().statusText(), QStringLiteral("Focus period 1 of 4"));
    EXPECT_EQ(page.face().buttonTitles(), (QStringList{"Skip to Break", "Pause", "Stop"}));
    EXPECT_EQ(compact.buttonTitles(), (QStringList{"Pause", "Stop"}));
    EXPECT_EQ(page.face().symbolName(), QStringLiteral("brain.head.profile"));

    // The default focus period is 25 minutes, so it is now exactly over. Only at this point does
    // the compact face offer the next part; before, it leaves skipping to the full face.
    clock.advance(25min);
    compact.setNow(timer.now());
    EXPECT_EQ(compact.buttonTitles(), (QStringList{"Start Break", "Stop"}));
    ASSERT_TRUE(compact.press(QStringLiteral("Start Break")));
    settle(page);
    EXPECT_EQ(page.nowSection().title(), QStringLiteral("Break"));
    // The break still belongs to the first period, so the number does not move on, although that
    // period already counts as done today.
    EXPECT_EQ(page.face().statusText(), QStringLiteral("Focus period 1 of 4"));
    EXPECT_EQ(page.focusCount()->text(), QStringLiteral("1 focus period done today."));
    EXPECT_TRUE(page.focusCount()->isVisible());
    clock.advance(2min);
    settle(page);
    testing::writeShot(page, QStringLiteral("timer-page-focus"));

    // No tick follows: the press alone must update the face. During a break the skip button names
    // focus as the next part.
    ASSERT_TRUE(page.face().press(QStringLiteral("Pause")));
    EXPECT_EQ(page.face().statusText(), QStringLiteral("Paused"));
    EXPECT_EQ(page.face().buttonTitles(), (QStringList{"Skip to Focus", "Resume", "Stop"}));
}

TEST_F(TimerPageTest, ANarrowTimerCardDropsTheFiveMinutePresetFirst) {
    TimerPage page(V3PageDestination{QStringLiteral("timer"), QStringLiteral("Timer"), QStringLiteral("timer"), {}},
                   timer, defaults);
    // Looks at direct children only, so widgets inside a chip are not listed. isVisibleTo(&page)
    // asks whether a chip would show within the page, whatever the state of the window.
    const auto visiblePresets = [&page] {
        QStringList shown;
        for (QWidget* chip : page.presetChips()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (chip->isVisibleTo(&page))
                shown.append(chip->objectName());
        return shown;
    };
    page.resize(900, 900);
    page.show();
    // The row gets its width from the layout, which may run only when events are handled, so the
    // test waits before reading the chips.
    ASSERT_TRUE(testing::waitUntil([&] { return page.presetChips()->width() > 0; }, 2000)) << "the layout";
    EXPECT_EQ(visiblePresets(), (QStringList{"preset5", "preset10", "preset25"}));
    // Narrows the row itself and leaves the page at its size. The row adapts when its events are
    // handled, hence the second wait.
    page.presetChips()->resize(120, page.presetChips()->height());
    ASSERT_TRUE(testing::waitUntil([&] { return visiblePresets().size() == 2; }, 2000)) << "the narrow row";
    EXPECT_EQ(visiblePresets(), (QStringList{"preset10", "preset25"}));
}

} // namespace
} // namespace talvorn
