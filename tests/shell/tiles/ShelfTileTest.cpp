/*
 * Ties the shelf tile to its two controllers: the text counts what the shelf holds, and the chip
 * shows or hides the drop box and renames itself to match. The compact form folds the count into a
 * short label and has no chip. A second test makes sure that building the tile puts no window on
 * the screen.
 */
#include "TALVORN/shell/tiles/ShelfTile.h"

#include "TALVORN/files/shelf/DropBoxController.h"
#include "TALVORN/files/shelf/ShelfController.h"
#include "TALVORN/kit/DSChip.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QEvent>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

TEST(ShelfTileTest, theTileCountsTheShelfAndItsChipShowsAndHidesTheDropBox) {
    platform::FakeDefaults defaults;
    platform::FakeContinuousClock clock;
    ShelfController shelf(ShelfController::Dependencies{defaults, nullptr});
    shelf.setEnabled(true);
    DropBoxController box(DropBoxController::Dependencies{defaults, clock});

    ShelfTile tile(&shelf, &box, false);
    tile.resize(300, 90);
    tile.show();
    EXPECT_EQ(tile.text(), QStringLiteral("Nothing kept yet"));
    EXPECT_EQ(tile.accessibleName(), QStringLiteral("Shelf, 0 items"));
    // A copy is edited and handed back through save(), which is the step that changes the shelf.
    // The tile must pick up the new count from there, as the test does not refresh it.
    QList<ShelfCollection> collections = shelf.collections();
    collections.first().items.append(ShelfItem{QUuid::createUuid(), QStringLiteral("Note"), QStringLiteral("hi"), 1, std::nullopt});
    ASSERT_TRUE(shelf.save(collections).has_value());
    EXPECT_EQ(tile.text(), QStringLiteral("1 item kept"));
    // The plural is checked on the static function, which spares filling the shelf with three
    // items.
    EXPECT_EQ(ShelfTile::subtitle(3), QStringLiteral("3 items kept"));

    ASSERT_NE(tile.dropBoxChip(), nullptr);
    EXPECT_EQ(tile.dropBoxChip()->text(), QStringLiteral("Show Drop Box"));
    tile.dropBoxChip()->click();
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(tile.dropBoxChip()->text(), QStringLiteral("Hide Drop Box"));
    testing::writeShot(tile, QStringLiteral("tiles/shelf-full"));
    tile.dropBoxChip()->click();
    EXPECT_FALSE(box.isVisible());

    ShelfTile compact(&shelf, &box, true);
    compact.resize(90, 90);
    compact.show();
    EXPECT_EQ(compact.text(), QStringLiteral("Shelf · 1"));
    EXPECT_EQ(compact.dropBoxChip(), nullptr);
    testing::writeShot(compact, QStringLiteral("tiles/shelf-compact"));
}

// A child shown before it has its parent is a window of its own for that moment, which flashes on the
// screen while the first window is built.
TEST(ShelfTileTest, buildingTheTileShowsNoWindowOfItsOwn) {
    platform::FakeDefaults defaults;
    platform::FakeContinuousClock clock;
    ShelfController shelf(ShelfController::Dependencies{defaults, nullptr});
    DropBoxController box(DropBoxController::Dependencies{defaults, clock});
    // Collects class names instead of a number, so a failure says which widget appeared on its
    // own. Show events of child widgets are passed over by the isWindow() check.
    struct ShownWindows final : QObject {
        QStringList shown;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Show)
                if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->isWindow())
                    shown.append(QString::fromLatin1(widget->metaObject()->className()));
            return false;
        }
    } windows;
    qApp->installEventFilter(&windows);
    const ShelfTile tile(&shelf, &box, false);
    qApp->removeEventFilter(&windows);
    EXPECT_TRUE(windows.shown.isEmpty()) << qPrintable(windows.shown.join(QStringLiteral(", ")));
    ASSERT_NE(tile.dropBoxChip(), nullptr);
    // The tile is not shown here, so isVisible() would be false in any case. isHidden() tells
    // whether the chip itself is hidden, which guards against avoiding the flash by leaving the
    // chip out of sight.
    EXPECT_FALSE(tile.dropBoxChip()->isHidden());
}

} // namespace
} // namespace talvorn
