/*
 * Checks the clipboard detail of the panel, and the sidebar badge, against a real controller fed
 * with copied texts from the fixture. Captures go in through the board, the controller keeps them,
 * and a detail built on it is read through its rows and messages. Copying back finishes later, so
 * those tests wait for a result before they look at the marks.
 */
#include "TALVORN/shell/panel/ClipboardDetail.h"

#include "TALVORN/kit/KitText.h"
#include "TALVORN/shell/mainwindow/ClipboardBadge.h"
#include "TALVORN/shell/panel/PanelChoice.h"
#include "TALVORN/shell/panel/PanelRow.h"
#include "TALVORN/kit/SymbolTile.h"
#include "tests/clipboard/controller/ClipboardControllerFixture.h"
#include "tests/support/TestSupport.h"

namespace talvorn {
namespace {

using namespace talvorn::testing;

class ClipboardDetailTest : public ClipboardControllerFixture {
protected:
    // Watching has to run before a test copies something, or capture() would leave no history.
    void SetUp() override { startWatching(); }

    // One round is one copy: the time moves on by 1, the text changes, and tick() lets the
    // controller notice it. Without a tick per text, later texts would replace earlier ones
    // unseen. capture(12) leaves "record 0" to "record 11".
    void capture(int count) {
        for (int i = 0; i < count; ++i) {
            now += 1;
            copyText(QStringLiteral("record %1").arg(i));
            tick();
        }
    }
    QStringList titles(const ClipboardDetail& detail) const {
        QStringList list;
        for (PanelRow* row : detail.rows())
            list << row->titleText()->text();
        return list;
    }
};

TEST_F(ClipboardDetailTest, listsTheEightNewestWithFavoritesStarred) {
    capture(12);
    // The entry at index 10 of the library must turn up with its star on row 1, right below the
    // newest record.
    const QUuid kept = controller->library().entries[10].id;
    wait(controller->saveToFavorites({kept}, controller->library().collections.first().id, controller->revision()));
    ClipboardDetail detail(*controller);
    detail.show();
    ASSERT_EQ(detail.rows().size(), 8);
    EXPECT_EQ(titles(detail).first(), QStringLiteral("record 11"));
    EXPECT_EQ(detail.rows()[1]->icon()->symbol(), QStringLiteral("star.fill"));
    EXPECT_EQ(detail.rows()[0]->icon()->symbol(), QStringLiteral("doc.on.doc"));
    EXPECT_TRUE(detail.historyChoice()->isSelected());
    writeShot(detail, QStringLiteral("clipboard-panel-detail"));
}

TEST_F(ClipboardDetailTest, theCheckMarkComesOnlyAfterTheCopySucceeded) {
    capture(2);
    ClipboardDetail detail(*controller);
    detail.show();
    detail.rows()[0]->click();
    // The click only starts the copy, so the mark is checked once copied() holds a value.
    ASSERT_TRUE(waitUntil([&] { return detail.copied().has_value(); }, 20000));
    EXPECT_TRUE(detail.rows()[0]->isSelected());
    EXPECT_EQ(detail.errorText(), nullptr);

    // The clipboard refuses the write: no mark, and the reason instead.
    board.refuseWrites(true);
    detail.rows()[1]->click();
    ASSERT_TRUE(waitUntil([&] { return detail.errorText() != nullptr; }, 20000));
    // A failed copy also takes away the mark that the earlier success left on row 0.
    EXPECT_FALSE(detail.copied().has_value());
    EXPECT_FALSE(detail.rows()[0]->isSelected());
    ASSERT_NE(detail.errorText(), nullptr);
    EXPECT_EQ(detail.errorText()->text(), message());

    // A refusal before any copy starts says so too.
    controller->setEnabled(false);
    // Should the switched-off controller list no entries, a random id still lets the call go
    // through to the refusal.
    detail.copyEntry(controller->library().entries.isEmpty() ? QUuid::createUuid() : controller->library().entries[0].id);
    EXPECT_FALSE(detail.copied().has_value());
    ASSERT_NE(detail.errorText(), nullptr);
}

TEST_F(ClipboardDetailTest, turningHistoryOffFromThePanelLasts) {
    ClipboardDetail detail(*controller);
    detail.show();
    ASSERT_NE(detail.emptyText(), nullptr);
    EXPECT_EQ(detail.emptyText()->text(), QStringLiteral("Copied items appear here while history is on."));
    controller->pauseHistory();
    controller->startMonitoring(false);
    // This first toggle turns history off. The stored value must be an explicit false, since a
    // missing key would not equal it, and nothing may be left to resume.
    detail.toggleHistory();
    EXPECT_FALSE(controller->isMonitoring());
    EXPECT_EQ(defaults.value(ClipboardController::historyOnKey), std::optional<QVariant>(false));
    EXPECT_FALSE(controller->resumesHistory());
    detail.toggleHistory();
    EXPECT_TRUE(controller->isMonitoring());
}

TEST_F(ClipboardDetailTest, theSidebarBadgeShowsWhileHistoryWatches) {
    QWidget row;
    // The row is the badge's parent and deletes it, so the badge needs no owner here.
    auto* badge = new ClipboardBadge(*controller, &row);
    row.show();
    EXPECT_TRUE(badge->isVisible());
    EXPECT_EQ(badge->accessibleName(), QStringLiteral("History is on"));
    controller->stopMonitoring();
    EXPECT_FALSE(badge->isVisible());
}

} // namespace
} // namespace talvorn
