/*
 * Drives the timer and to-do tiles through real controllers whose clock, settings and
 * notifications are fakes. The tests change a controller, or click a tile that changes it, and
 * then read the same tile again, so they check that a tile follows its controller without being
 * rebuilt. Time stands still unless a test moves it, which makes the remaining time and the
 * meaning of "today" exact.
 */
#include "TALVORN/kit/DSChip.h"
#include "TALVORN/launcher/timer/Timer.h"
#include "TALVORN/launcher/timer/TimerPage.h"
#include "TALVORN/launcher/todo/TodoController.h"
#include "TALVORN/launcher/todo/TodoTileList.h"
#include "TALVORN/shell/tiles/TimerTile.h"
#include "TALVORN/shell/tiles/TodoTile.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeNotificationScheduler.h"
#include "platform/testing/FakeNotifications.h"
#include "tests/launcher/todo/TodoTestTime.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace talvorn {
namespace {

TEST(TimerTileTest, ChipsStartARunAndThenOnlyTheFaceShows) {
    platform::FakeDefaults defaults;
    platform::FakeContinuousClock clock;
    platform::FakeNotifications notifications;
    // The controller is handed the three fakes above, which are declared first so that they
    // outlive it.
    TimerController timer{{defaults, clock, &notifications}};
    TimerTile tile(timer);
    tile.resize(300, 140);
    tile.show();
    EXPECT_EQ(tile.subtitle(), QStringLiteral("Nothing running"));
    ASSERT_EQ(tile.chips().size(), 3);
    EXPECT_EQ(tile.chips()[1]->text(), QStringLiteral("25 min"));
    EXPECT_FALSE(tile.face()->isVisible());
    testing::writeShot(tile, QStringLiteral("tiles/timer-full"));

    // The middle chip stands for 25 * 60 = 1500 seconds, both as the run's length and as the
    // remembered countdown.
    tile.chips()[1]->click();
    ASSERT_TRUE(timer.run());
    EXPECT_EQ(timer.run()->length, 1500.0);
    EXPECT_EQ(timer.preferences().countdownSeconds, 1500) << "the chip's length is remembered";
    EXPECT_TRUE(tile.face()->isVisible());
    EXPECT_FALSE(tile.chips()[0]->isVisible());
    clock.advance(65s);
    // 1500 - 65 leaves 1435 seconds, which is 23:55. Advancing the fake clock does not redraw the
    // face; it catches up on its own next tick, so the test has to wait.
    ASSERT_TRUE(testing::waitUntil([&] { return tile.face()->clockText() == QStringLiteral("23:55"); }, 3000))
        << "waited for the face's next second; it read " << tile.face()->clockText().toStdString();
    tile.resize(300, 80);
    testing::writeShot(tile, QStringLiteral("tiles/timer-compact"));
    // Chips and face trade places: stopping the run brings the chips back on the same tile.
    timer.stop();
    EXPECT_TRUE(tile.chips()[0]->isVisible());
}

TEST(TodoTileTest, TheSubtitleCountsTodayOrLaterAndTheListKeepsToTheCell) {
    platform::FakeDefaults defaults;
    platform::FakeNotificationScheduler scheduler;
    // The controller asks for the time through a callback that reads this variable. It stands on a
    // Wednesday afternoon, so "friday" and "tomorrow" both lie ahead.
    QDateTime clock = testing::berlin(2025, 3, 12, 14);
    TodoController todo{TodoController::Dependencies{defaults, &scheduler, nullptr, [&clock] { return clock; },
                                                     testing::berlinCalendar()}};
    TodoTile empty(todo, false);
    EXPECT_EQ(empty.subtitle(), QStringLiteral("Nothing to do"));

    for (const char* later : {"Plan the holiday", "Read the contract friday", "Water plants tomorrow", "Call the bank"})
        todo.add(QString::fromUtf8(later));
    // Two of the four have a coming day and two have none; items without a day count as later as
    // well.
    EXPECT_EQ(empty.subtitle(), QStringLiteral("Nothing due today · 4 later"));
    todo.add(QStringLiteral("Pay rent today 5pm !!"));
    todo.add(QStringLiteral("Post the parcel 2025-03-11 5pm"));
    // The parcel was due the day before, and an overdue item counts as due today. Once something
    // is due, the later count is dropped from the subtitle.
    EXPECT_EQ(empty.subtitle(), QStringLiteral("2 due today"));

    TodoTile full(todo, false);
    full.resize(300, 170);
    full.show();
    // Six items exist, but the list takes just the two that are due.
    EXPECT_EQ(full.list()->chosen().size(), 2);
    testing::writeShot(full, QStringLiteral("tiles/todo-full"));
    todo.add(QStringLiteral("Send the invoice today"));
    EXPECT_EQ(full.list()->chosen().size(), 3);
    TodoTile compact(todo, true);
    compact.resize(300, 120);
    compact.show();
    // Three items are due now; the compact list stops at two while the full one shows all three.
    EXPECT_EQ(compact.list()->chosen().size(), 2);
    testing::writeShot(compact, QStringLiteral("tiles/todo-compact"));
}

} // namespace
} // namespace talvorn
