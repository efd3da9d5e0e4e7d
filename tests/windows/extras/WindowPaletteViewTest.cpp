/*
 * Checks the palette's header, chips and layout cells without a window system behind them. Pointer
 * tests call the enter and leave methods directly, which lets them fix the order of the two
 * events; click tests send real mouse events and collect the choices handed to the callback. The
 * geometry tests compare the drawn share of each layout with exact figures and check that a long
 * application name does not widen the palette.
 */
#include "TALVORN/windows/extras/WindowPaletteView.h"

#include "TALVORN/kit/KitText.h"
#include "TALVORN/windows/extras/MiniScreen.h"
#include "TALVORN/windows/extras/WindowPaletteChip.h"
#include "tests/support/TestSupport.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace talvorn;
using A = WindowArrangement;

namespace {

// Joins the visible text with the accessible name, because both tuck chips read "Tuck" and only
// the accessible name tells left from right.
QStringList chipLabels(const WindowPaletteView& view) {
    QStringList labels;
    for (WindowPaletteChip* chip : view.chips())
        labels << chip->text() + "/" + chip->accessibleName();
    return labels;
}

} // namespace

TEST(WindowPaletteViewTest, TheNextChipShowsOnlyWithSeveralDisplays) {
    WindowPaletteView single("Files", false, {});
    EXPECT_EQ(chipLabels(single),
              (QStringList{"Tuck/Tuck Away Left", "Tuck/Tuck Away Right", "Undo/Restore Previous Frame"}));
    WindowPaletteView several("Files", true, {});
    EXPECT_EQ(chipLabels(several), (QStringList{"Tuck/Tuck Away Left", "Tuck/Tuck Away Right",
                                                "Next/Move to Next Display", "Undo/Restore Previous Frame"}));
    // The extra chip goes in before Undo, so Undo has index 2 with one display and index 3 with
    // several.
    EXPECT_EQ(several.choiceOf(several.chips()[2]), WindowPaletteChoice::arrange(A::nextDisplay));
    EXPECT_EQ(several.choiceOf(several.chips()[3]), WindowPaletteChoice::arrange(A::restore));
}

// The header belongs to the item entered last. A leave counts only if it comes from that item;
// otherwise a late leave would wipe out the title of the item the pointer has already reached.
TEST(WindowPaletteViewTest, MovingStraightBetweenItemsNeverShowsTheApplicationNameInBetween) {
    WindowPaletteView view("Text Editor", false, {});
    const auto left = WindowPaletteChoice::arrange(A::leftHalf);
    const auto right = WindowPaletteChoice::arrange(A::rightHalf);
    view.pointerEntered(left);
    EXPECT_EQ(view.headerText(), "Left Half");
    // Leave of the first handled after the enter of the second:
    view.pointerEntered(right);
    // The left item is no longer the current one, so its leave is ignored and "Right Half" stays.
    view.pointerLeft(left);
    EXPECT_EQ(view.headerText(), "Right Half");
    // And the other way round:
    view.pointerLeft(right);
    EXPECT_EQ(view.headerText(), "Text Editor");
    view.pointerEntered(left);
    // Here the leave comes first and clears the header, and the next enter sets it again.
    view.pointerLeft(left);
    view.pointerEntered(right);
    EXPECT_EQ(view.headerText(), "Right Half");
    EXPECT_TRUE(view.cells()[1]->isHighlighted());
    EXPECT_FALSE(view.cells()[0]->isHighlighted());
    view.pointerLeft(right);
    EXPECT_EQ(view.headerText(), "Text Editor");
    for (MiniScreen* cell : view.cells())
        EXPECT_FALSE(cell->isHighlighted());
}

TEST(WindowPaletteViewTest, HoveringALeftTuckChipTintsOnlyThatChipAndNoCell) {
    WindowPaletteView view("Files", true, {});
    view.pointerEntered(WindowPaletteChoice::tuck(TuckEdge::left));
    EXPECT_EQ(view.headerText(), "Tuck Away Left");
    EXPECT_TRUE(view.chips()[0]->isHoverTinted());
    EXPECT_FALSE(view.chips()[1]->isHoverTinted());
    view.pointerEntered(WindowPaletteChoice::arrange(A::restore));
    // Index 3 is Undo, since this view was built for several displays.
    EXPECT_TRUE(view.chips()[3]->isHoverTinted());
    for (MiniScreen* cell : view.cells())
        EXPECT_FALSE(cell->isHighlighted());
}

TEST(WindowPaletteViewTest, AClickHandsItsChoiceOnceAndChangesNothingInTheView) {
    QList<WindowPaletteChoice> chosen;
    WindowPaletteView view("Files", false, [&](const WindowPaletteChoice& choice) { chosen << choice; });
    view.adjustSize();
    view.show();
    // Cell 7 is the right third, and the last chip is Undo whatever the number of displays. The
    // callback must receive the two choices in click order, once each.
    QTest::mouseClick(view.cells()[7], Qt::LeftButton);
    QTest::mouseClick(view.chips().last(), Qt::LeftButton);
    EXPECT_EQ(chosen, (QList<WindowPaletteChoice>{WindowPaletteChoice::arrange(A::rightThird),
                                                  WindowPaletteChoice::arrange(A::restore)}));
    EXPECT_EQ(view.cells()[7]->accessibleName(), "Right Third");
}

TEST(WindowPaletteViewTest, TheGridDrawsEachLayoutsShareAndThePaletteKeepsItsWidth) {
    // The figures fit a 42 by 28 area in which each share loses 1.5 on every side. Half the width
    // is 21 - 3 = 18, a third is 14 - 3 = 11, and half the height is 14 - 3 = 11.
    EXPECT_EQ(MiniScreen::filledRect(WindowPaletteView::region(A::leftHalf)), QRectF(1.5, 1.5, 18, 25));
    EXPECT_EQ(MiniScreen::filledRect(WindowPaletteView::region(A::topLeftQuarter)), QRectF(1.5, 1.5, 18, 11));
    EXPECT_EQ(MiniScreen::filledRect(WindowPaletteView::region(A::leftThird)), QRectF(1.5, 1.5, 11, 25));
    const QRectF centre = MiniScreen::filledRect(WindowPaletteView::region(A::center));
    // By the same sum, a share starting at 0.2 of the width gives 0.2 * 42 + 1.5 = 9.9. These
    // products are not exact in floating point, hence the tolerance.
    EXPECT_NEAR(centre.x(), 9.9, 1e-9);
    EXPECT_NEAR(centre.y(), 5.7, 1e-9);
    EXPECT_NEAR(centre.width(), 22.2, 1e-9);
    EXPECT_NEAR(centre.height(), 16.6, 1e-9);
    EXPECT_EQ(MiniScreen::filledRect(WindowPaletteView::region(A::maximize)), QRectF(1.5, 1.5, 39, 25));
    // A move has no share of the screen of its own, so its region is the whole unit square.
    EXPECT_EQ(WindowPaletteView::region(A::moveLeft), QRectF(0, 0, 1, 1));
    EXPECT_EQ(WindowPaletteView::region(A::rightTwoThirds).x(), 1.0 / 3.0);

    WindowPaletteView view(
        QString("A very long application name that would never fit in one line of the palette"), true, {});
    view.adjustSize();
    view.show();
    EXPECT_EQ(view.width(), 262);
    EXPECT_TRUE(view.header()->isTruncated());
    EXPECT_EQ(view.header()->visibleLines().size(), 1);
    // QRect::right() is the last column inside the rectangle, one less than left plus width, so
    // the extra 1 has to come off to get the true gap of 6.
    EXPECT_EQ(view.cells()[1]->geometry().left() - view.cells()[0]->geometry().right() - 1, 6);
    EXPECT_GE(view.cells()[0]->geometry().left(), 10);
    EXPECT_LE(view.cells()[4]->geometry().right(), 262 - 10);
    view.pointerEntered(WindowPaletteChoice::arrange(A::leftTwoThirds));
    talvorn::testing::writeShot(view, "windows-layout-palette");
}

// Arrangement ids are the plain enumerator names, while tuck ids are hyphenated. Two tucks differ
// when their edges differ.
TEST(WindowPaletteChoiceTest, TitlesAndIdentifiers) {
    EXPECT_EQ(WindowPaletteChoice::tuck(TuckEdge::right).title(), "Tuck Away Right");
    EXPECT_EQ(WindowPaletteChoice::tuck(TuckEdge::left).id(), "tuck-left");
    EXPECT_EQ(WindowPaletteChoice::arrange(A::leftHalf).id(), "leftHalf");
    EXPECT_EQ(WindowPaletteChoice::arrange(A::leftHalf).title(), "Left Half");
    EXPECT_NE(WindowPaletteChoice::tuck(TuckEdge::left), WindowPaletteChoice::tuck(TuckEdge::right));
}
