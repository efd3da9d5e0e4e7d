/*
 * Runs the clipboard tile on a real controller from the shared fixture, where the other checks of
 * this tile work on plain state. The tile's one chip first turns history on, disappears while
 * there is nothing to copy again, and returns once two copies exist.
 */
#include "TALVORN/shell/tiles/ClipboardTile.h"

#include "tests/clipboard/controller/ClipboardControllerFixture.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>

namespace talvorn {
namespace {

using namespace talvorn::testing;

class ClipboardTileOnAController : public ClipboardControllerFixture {};

TEST_F(ClipboardTileOnAController, CopyPreviousAgainPutsTheSecondNewestBackAndHistoryTurnsOn) {
    makeController();
    controller->setEnabled(true);
    wait(controller->task());
    ClipboardTile tile(controller.get(), false, [] { return QDateTime::currentDateTime(); });
    ASSERT_TRUE(tile.shownChip());
    EXPECT_EQ(tile.shownChip()->text(), QStringLiteral("Turn On History"));
    EXPECT_TRUE(tile.shownChip()->isEnabled());
    tile.shownChip()->click();
    ASSERT_TRUE(controller->isMonitoring());
    EXPECT_EQ(tile.status(), QStringLiteral("History is on"));
    EXPECT_EQ(tile.shownChip(), nullptr);

    // Moving the fixture's time on before each copy gives the two distinct ages, so "older" is
    // clearly the second newest.
    for (const char* text : {"older", "newer"}) {
        now += 5;
        copyText(QString::fromLatin1(text));
        tick();
    }
    ASSERT_EQ(controller->library().entries.size(), 2);
    ASSERT_TRUE(tile.shownChip());
    EXPECT_EQ(tile.shownChip()->text(), QStringLiteral("Copy Previous Again"));
    EXPECT_TRUE(tile.status().startsWith(QStringLiteral("2 copies · newest ")));
    // Taken before the click, so the wait ends on a new write and not on an earlier one.
    const int writes = board.writeCount();
    tile.shownChip()->click();
    ASSERT_TRUE(waitUntil([&] { return board.writeCount() > writes; }, 20000));
    ASSERT_TRUE(board.contents());
    bool found = false;
    for (const auto& [type, bytes] : board.contents()->entries)
        found = found || bytes == QByteArray("older");
    EXPECT_TRUE(found) << "the copy before the newest is on the clipboard again";
}

} // namespace
} // namespace talvorn
