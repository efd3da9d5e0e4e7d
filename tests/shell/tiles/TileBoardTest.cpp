/*
 * Checks how a board of control tiles is edited and how the gallery offers tiles to add.
 * TileBoard's static functions compute a whole new list from an old one, and a board in editing
 * mode turns its buttons and drops into such lists. The board does not apply an edit itself: it
 * hands the list to its owner's callback and goes on showing the old tiles until setTiles() is
 * called. The fixture stores those lists without feeding them back, so successive edits in a test
 * all start from the same tiles.
 */
#include "TALVORN/shell/tiles/TileBoard.h"

#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Idea.h"
#include "TALVORN/shell/tiles/TileGallery.h"
#include "TALVORN/shell/tiles/TileSymbolButton.h"
#include "tests/shell/entry/scenes/SceneTestModel.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using T = ControlTile;

// Pairs each tile with a builder that makes a plain label in place of the real view. The builder
// captures the tile by value because it runs later, when the loop variable is gone, and it ignores
// the model and the compact flag.
std::vector<ControlTileView::Row> labelRows(std::initializer_list<T> tiles) {
    std::vector<ControlTileView::Row> rows;
    for (T tile : tiles)
        rows.push_back({tile, [tile](AppModel&, bool) {
                            return new QLabel(controlTileTitle(tile));
                        }});
    return rows;
}

// The filter for moving() when no tile is hidden.
bool all(T) {
    return true;
}

TEST(TileBoardTest, MovesRemovesAndDropsBuildTheWholeNewList) {
    const QList<T> abcd{T::keepAwake, T::battery, T::system, T::windows};
    // Moving forward lands behind the target: keepAwake goes from place 0 onto system at place 2,
    // system slides back to 1, and keepAwake takes 2.
    EXPECT_EQ(TileBoard::dropping(abcd, T::keepAwake, T::system),
              (QList<T>{T::battery, T::system, T::keepAwake, T::windows}));
    // Moving backward lands before the target, so in both directions the dragged tile ends at the
    // place the target had.
    EXPECT_EQ(TileBoard::dropping(abcd, T::windows, T::battery),
              (QList<T>{T::keepAwake, T::windows, T::battery, T::system}));
    EXPECT_EQ(TileBoard::dropping(abcd, T::battery, T::battery), abcd);
    // From another board: before the target.
    EXPECT_EQ(TileBoard::dropping(abcd, T::timer, T::system),
              (QList<T>{T::keepAwake, T::battery, T::timer, T::system, T::windows}));
    // Qt 6.4 compares two empty lists with memcmp on null pointers, which the sanitizer stops on.
    EXPECT_TRUE(TileBoard::removing({T::battery}, T::battery).isEmpty());
    EXPECT_EQ(TileBoard::moving(abcd, T::battery, true, all),
              (QList<T>{T::battery, T::keepAwake, T::system, T::windows}));
    EXPECT_EQ(TileBoard::moving(abcd, T::battery, false, all),
              (QList<T>{T::keepAwake, T::system, T::battery, T::windows}));
    // The first tile cannot go earlier, the last cannot go later, and a tile missing from the list
    // cannot move at all; each returns the list unchanged.
    EXPECT_EQ(TileBoard::moving(abcd, T::keepAwake, true, all), abcd);
    EXPECT_EQ(TileBoard::moving(abcd, T::windows, false, all), abcd);
    EXPECT_EQ(TileBoard::moving(abcd, T::timer, false, all), abcd);
    // A tile the board does not show is passed over, and stays in the list.
    const auto notSystem = [](T tile) {
        return tile != T::system;
    };
    // The next tile that is shown after battery is windows, so battery lands behind it and skips
    // system in one step. Moving by one list place would look like nothing had happened on the
    // board.
    EXPECT_EQ(TileBoard::moving(abcd, T::battery, false, notSystem),
              (QList<T>{T::keepAwake, T::system, T::windows, T::battery}));
    EXPECT_EQ(TileBoard::span(T::keepAwake, false), (DSTileSpan{2, 2}));
    EXPECT_EQ(TileBoard::span(T::cleanPaste, true), (DSTileSpan{2, 2})) << "as the panel places it";
    EXPECT_EQ(TileBoard::span(T::cleanPaste, false), (DSTileSpan{2, 1}));
}

// The callbacks write into changes and opened, which are declared before the board and therefore
// outlive it.
struct BoardFixture : ::testing::Test {
    testing::SceneTestModel app;
    std::vector<ControlTileView::Row> rows =
        labelRows({T::keepAwake, T::battery, T::system, T::shelf, T::quickToggles});
    QList<QList<T>> changes;
    QList<std::pair<TalvornDestination, std::optional<TalvornModule>>> opened;
    std::unique_ptr<TileBoard> board;

    // Creates the board only when a test asks, so the test can choose the compact form. No tiles
    // are placed until setTiles().
    void build(bool compact = false) {
        board = std::make_unique<TileBoard>(
            *app.model, compact, 88, 12, [this](const QList<T>& tiles) { changes << tiles; },
            [this](TalvornDestination d, std::optional<TalvornModule> m) {
                opened.append({d, m});
            },
            rows);
        board->resize(720, 400);
    }
};

TEST_F(BoardFixture, PlacesOnlyTilesWithAViewAndEditsAroundTheOthers) {
    build();
    board->setTiles({T::battery, T::capture, T::system});
    // There is no row for capture, so it is left out of the shown tiles; the lists reported below
    // still contain it.
    EXPECT_EQ(board->shownTiles(), (QList<T>{T::battery, T::system}));
    EXPECT_EQ(board->removeButton(T::battery), nullptr);
    // Not editing: the tiles work, their open button leads to their page.
    ASSERT_NE(board->view(T::battery)->openButton(), nullptr);
    EXPECT_EQ(board->view(T::battery)->openButton()->toolTip(), QStringLiteral("Open Battery"));
    board->view(T::battery)->openButton()->click();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].first, TalvornDestination::battery);

    board->setEditing(true);
    board->show();
    // Lets the event loop handle what show() has queued before the buttons are read.
    QTest::qWait(1);
    // The ends are judged by what is shown: battery is first and system last, with the hidden
    // capture between them not counting.
    EXPECT_FALSE(board->earlierButton(T::battery)->isEnabled());
    EXPECT_TRUE(board->laterButton(T::battery)->isEnabled());
    EXPECT_FALSE(board->laterButton(T::system)->isEnabled());
    EXPECT_EQ(board->removeButton(T::system)->toolTip(), QStringLiteral("Remove System"));
    EXPECT_EQ(board->handle(T::system)->toolTip(), QStringLiteral("Drag to move System"));
    EXPECT_EQ(board->earlierButton(T::system)->toolTip(), QStringLiteral("Move System earlier"));
    // From battery, capture, system the next shown tile is system, so battery moves behind it and
    // capture comes first.
    board->laterButton(T::battery)->click();
    // The result still has battery before capture, because the move just reported was not applied
    // to the board.
    board->removeButton(T::system)->click();
    EXPECT_EQ(changes, (QList<QList<T>>{{T::capture, T::system, T::battery}, {T::battery, T::capture}}));
    // An unknown name is refused. A tile dropped on itself is accepted, but reports no change, so
    // the count stays at 2.
    EXPECT_FALSE(board->drop(QStringLiteral("nothing"), T::battery));
    EXPECT_TRUE(board->drop(QStringLiteral("system"), T::system));
    EXPECT_EQ(changes.size(), 2);
    EXPECT_TRUE(board->drop(QStringLiteral("battery"), T::system));
    EXPECT_EQ(changes.back(), (QList<T>{T::capture, T::system, T::battery}));
    EXPECT_EQ(board->dropTarget(), std::nullopt);
}

// In the panel the Shelf fills its column as the tile beside it does: a quarter-width cell left the
// rest of its half empty.
TEST_F(BoardFixture, TheCompactShelfFillsItsColumnLikeTheTileBesideItAndMovesLikeIt) {
    build(true);
    board->setTiles({T::battery, T::shelf, T::quickToggles});
    board->show();
    QApplication::processEvents();
    // Each view sits in its cell: the cells are where the grid put them.
    const QRect battery = board->view(T::battery)->parentWidget()->geometry();
    const QRect shelf = board->view(T::shelf)->parentWidget()->geometry();
    EXPECT_EQ(shelf.width(), battery.width());
    EXPECT_EQ(shelf.top(), battery.top()) << "side by side in one row";
    // QRect::right() is left + width - 1, so a cell at 0 that is 100 wide ends at 99 and its
    // neighbour may start at 100.
    EXPECT_GE(shelf.left(), battery.right());
    board->setEditing(true);
    EXPECT_NE(board->removeButton(T::shelf), nullptr);
    EXPECT_NE(board->handle(T::shelf), nullptr);
    EXPECT_NE(board->earlierButton(T::shelf), nullptr);
    // A tile can have a view and still offer no open button, so callers must check for null.
    EXPECT_EQ(board->view(T::quickToggles)->openButton(), nullptr);
}

TEST(TileGalleryTest, OffersCardsInOrderOrTheOwnersSentence) {
    QList<T> added;
    TileGallery gallery({T::timer, T::battery}, 200, QStringLiteral("Nothing left."),
                        [&](T tile) { added << tile; });
    ASSERT_EQ(gallery.cards().size(), 2);
    EXPECT_EQ(gallery.cards()[0]->titleView()->text(), QStringLiteral("Timer"));
    EXPECT_EQ(gallery.cards()[0]->buttonTitle(), QStringLiteral("Add"));
    EXPECT_EQ(gallery.emptyText(), nullptr);
    // The second card must report the second tile, which proves that each card keeps its own tile
    // and not the last one built.
    gallery.cards()[1]->click();
    EXPECT_EQ(added, QList<T>{T::battery});
    // An empty callback is enough here, since without cards nothing can call it.
    TileGallery empty({}, 200, QStringLiteral("Nothing left."), {});
    ASSERT_NE(empty.emptyText(), nullptr);
    EXPECT_EQ(empty.emptyText()->text(), QStringLiteral("Nothing left."));
    EXPECT_TRUE(empty.cards().isEmpty());
}

} // namespace
} // namespace talvorn
