/*
 * Presses the keep-awake tile's chips and checks the sessions in the controller, and the figure,
 * status and badge the tile shows for them. The chips change with the state: lengths to start
 * while off, and "+15m" and "End" while a countdown runs. Time comes from a fake clock, so a
 * countdown moves when a test advances it.
 */
#include "TALVORN/shell/tiles/KeepAwakeTile.h"

#include "TALVORN/kit/DSIconBadge.h"
#include "tests/power/keepawake/PowerTestFixture.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QTest>

namespace talvorn {
namespace {

class KeepAwakeTileTest : public ::testing::Test {
protected:
    KeepAwakeTileTest() {
        tile.resize(180, 170);
        tile.show();
    }
    QStringList chipTitles() const {
        QStringList titles;
        for (QAbstractButton* chip : tile.chips())
            titles.append(chip->text());
        return titles;
    }
    // Looks the chip up by its current title, since the set changes with the state. A title that
    // matches nothing is passed over silently, so the checks after a click have to prove that it
    // worked. A real mouse click is sent, which a disabled chip ignores.
    void click(const QString& title) {
        for (QAbstractButton* chip : tile.chips()) {
            if (chip->text() == title)
                QTest::mouseClick(chip, Qt::LeftButton);
        }
    }

    // Declared before the tile, which is built from its controller and must be destroyed first.
    testing::AwakeOnFakes awake;
    KeepAwakeTile tile{awake.controller.get(), awake.now()};
};

TEST_F(KeepAwakeTileTest, ChipsStartACountdownThatMovesWithTheClockAndEndIt) {
    EXPECT_EQ(tile.valueText(), QStringLiteral("Off"));
    EXPECT_EQ(tile.statusText(), QStringLiteral("Your computer sleeps as usual"));
    EXPECT_EQ(chipTitles(), (QStringList{"15m", "1h", "∞"}));
    EXPECT_EQ(tile.badge()->symbol(), QStringLiteral("moon"));
    testing::writeShot(tile, QStringLiteral("keepawake-tile-off"));
    // Each chip starts something and is never selected: a screen reader hears buttons, not check boxes.
    for (QAbstractButton* chip : tile.chips()) {
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(chip);
        EXPECT_EQ(read->role(), QAccessible::Button) << chip->text().toStdString();
        EXPECT_FALSE(read->state().checkable) << chip->text().toStdString();
    }

    click(QStringLiteral("15m"));
    EXPECT_EQ(tile.valueText(), QStringLiteral("15m"));
    EXPECT_EQ(tile.statusText(), QStringLiteral("On · 15m left"));
    EXPECT_EQ(tile.accessibleName(), QStringLiteral("Keep Awake, On · 15m left"));
    EXPECT_EQ(chipTitles(), (QStringList{"+15m", "End"}));
    EXPECT_EQ(tile.badge()->symbol(), QStringLiteral("moon.fill"));
    EXPECT_TRUE(tile.badge()->isActive());

    // Adds to the running countdown: 15 and 15 minutes less 1:01 leave 28:59, which the tile
    // rounds up to 29m.
    click(QStringLiteral("+15m"));
    awake.fakes.clock->advance(std::chrono::minutes(1) + std::chrono::seconds(1));
    tile.refresh();
    EXPECT_EQ(tile.valueText(), QStringLiteral("29m"));
    testing::writeShot(tile, QStringLiteral("keepawake-tile-running"));

    click(QStringLiteral("End"));
    EXPECT_TRUE(awake.controller->sessions().isEmpty());
    EXPECT_EQ(tile.valueText(), QStringLiteral("Off"));

    click(QStringLiteral("∞"));
    EXPECT_EQ(tile.valueText(), QStringLiteral("∞"));
    EXPECT_EQ(tile.statusText(), QStringLiteral("On · until you end it"));
    // Ended from the controller and not by a chip; the tile must offer its start chips again, or
    // the click on "1h" would find nothing.
    awake.controller->endAllSessions();
    click(QStringLiteral("1h"));
    EXPECT_EQ(tile.statusText(), QStringLiteral("On · 1h 00m left"));
}

TEST_F(KeepAwakeTileTest, ASessionTheSystemRefusedIsNotReadAsSleepingAsUsual) {
    awake.fakes.keepAwake->setRefuses(true);
    click(QStringLiteral("15m"));
    ASSERT_TRUE(awake.controller->hasFailure());
    EXPECT_EQ(tile.valueText(), QStringLiteral("Off"));
    EXPECT_EQ(tile.statusText(), QStringLiteral("Couldn't keep your computer awake"));
    // The failure must not stick: the chip can be pressed again, and a session that starts
    // replaces the error text.
    awake.fakes.keepAwake->setRefuses(false);
    click(QStringLiteral("15m"));
    EXPECT_EQ(tile.statusText(), QStringLiteral("On · 15m left"));
}

TEST_F(KeepAwakeTileTest, SwitchedOffItReadsOffAndItsChipsDoNothing) {
    awake.controller->setEnabled(false);
    EXPECT_EQ(tile.statusText(), QStringLiteral("Unavailable in Safe Mode"));
    EXPECT_EQ(tile.valueText(), QStringLiteral("Off"));
    // Stops the test here if there are no chips, because first() on an empty list is undefined.
    ASSERT_FALSE(tile.chips().isEmpty());
    EXPECT_FALSE(tile.chips().first()->isEnabled());
    click(QStringLiteral("15m"));
    EXPECT_TRUE(awake.controller->sessions().isEmpty());

    KeepAwakeTile without(nullptr, awake.now());
    EXPECT_EQ(without.valueText(), QStringLiteral("Off"));
    EXPECT_FALSE(without.chips().first()->isEnabled());
}

} // namespace
} // namespace talvorn
