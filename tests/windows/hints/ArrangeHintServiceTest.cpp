/*
 * Tests the panel that lists window shortcuts while their modifiers are held. A map of shortcuts
 * becomes an ordered, limited list of entries and one modifier combination to watch for; the
 * service then waits for modifier events, and the view lays the entries out in as many columns as
 * the width allows. The static steps are tested on plain values, and the timed ones by sending
 * fake input events and waiting for the panel. A service has to be given shortcuts through update
 * before it reacts to input.
 */
#include "TALVORN/windows/hints/ArrangeHintService.h"

#include "TALVORN/kit/KitText.h"
#include "TALVORN/shortcuts/KeyCaps.h"
#include "TALVORN/windows/hints/ArrangeHintCell.h"
#include "TALVORN/windows/hints/ArrangeHintView.h"
#include "TALVORN/vocabulary/DefaultWindowShortcuts.h"
#include "platform/testing/FakeGlobalInput.h"
#include "tests/support/TestSupport.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace talvorn;
using namespace std::chrono_literals;
using A = WindowArrangement;
using platform::InputEvent;
using platform::InputModifiers;

namespace {

// The label is decoded as UTF-8 because some of the key names are arrows outside ASCII.
KeyboardShortcut keys(quint32 code, const char* label, quint64 modifiers) {
    return {code, QString::fromUtf8(label), ShortcutModifiers(modifiers)};
}

constexpr quint64 ctrlAlt = ShortcutModifiers::control | ShortcutModifiers::option;

// Two of the three share Ctrl+Alt, which makes it the commonest combination. QHash has no fixed
// order, so any order in the entries has to come from makeEntries.
QHash<A, KeyboardShortcut> threeShortcuts() {
    return {{A::maximize, keys(46, "M", ShortcutModifiers::command | ShortcutModifiers::shift)},
            {A::rightHalf, keys(124, "→", ctrlAlt)},
            {A::leftHalf, keys(123, "←", ctrlAlt)}};
}

// The bits are the full set held after the change, not the key that changed: sending control alone
// after Ctrl+Alt means Alt was released.
InputEvent flags(quint8 bits) {
    return {InputEvent::Kind::modifiersChanged, 0, InputModifiers{bits}, false};
}

// The same two keys as ctrlAlt, but in the bits of the input events; the shortcuts use a separate
// modifier type.
const quint8 heldCtrlAlt = InputModifiers::control | InputModifiers::alt;

// The input comes first because the service is built on it. The service waits 40 ms before showing
// the panel and hides it after 300 ms, which keeps the tests short.
struct HintRig {
    platform::FakeGlobalInput input;
    ArrangeHintService service{input, {40ms, 300ms, 0ms}, [] {
                                   return QList<QRect>{{0, 0, 1440, 900}};
                               }};
};

} // namespace

TEST(ArrangeHintServiceTest, EveryShortcutIsListedInDeclarationOrderAndTheCommonestModifiersArm) {
    const auto shortcuts = threeShortcuts();
    const QList<ArrangeHintService::Entry> entries = ArrangeHintService::makeEntries(shortcuts);
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].arrangement, A::leftHalf);
    EXPECT_EQ(entries[1].arrangement, A::rightHalf);
    EXPECT_EQ(entries[2].arrangement, A::maximize);
    // Ctrl+Alt is used twice and Command+Shift once, so the count decides here and no tie-break is
    // needed.
    EXPECT_EQ(ArrangeHintService::holdModifiers(shortcuts).rawValue, ctrlAlt);
}

TEST(ArrangeHintServiceTest, OnATieTheSmallerModifierNumberWinsAndAnEmptyMapHoldsNothing) {
    // Each combination occurs once, so the smaller raw value wins. In the second case option beats
    // control with option, because adding a bit can only make the number larger.
    EXPECT_EQ(ArrangeHintService::holdModifiers({{A::leftHalf, keys(1, "A", ShortcutModifiers::option)},
                                                 {A::rightHalf, keys(2, "B", ShortcutModifiers::command)}})
                  .rawValue,
              quint64(ShortcutModifiers::command));
    EXPECT_EQ(ArrangeHintService::holdModifiers({{A::leftHalf, keys(1, "A", ShortcutModifiers::option)},
                                                 {A::rightHalf, keys(2, "B", ctrlAlt)}})
                  .rawValue,
              quint64(ShortcutModifiers::option));
    // Zero stands for no combination at all, the result for a map without shortcuts.
    EXPECT_EQ(ArrangeHintService::holdModifiers({}).rawValue, 0u);
}

TEST(ArrangeHintServiceTest, TwentyShortcutsListTheFirstTwelveInFourColumns) {
    QHash<A, KeyboardShortcut> shortcuts;
    for (int index = 0; index < 20; ++index)
        shortcuts.insert(allWindowArrangements()[index], keys(index, "K", ctrlAlt));
    const auto entries = ArrangeHintService::makeEntries(shortcuts);
    ASSERT_EQ(entries.size(), 12);
    // The list is cut at twelve after ordering, so the last entry is the arrangement at index 11
    // and the eight after it are dropped.
    EXPECT_EQ(entries.last().arrangement, allWindowArrangements()[11]);
    ArrangeHintView view(entries);
    view.show();
    EXPECT_EQ(view.columns(), 4);
    // With four columns, cell 4 opens the second row: one cell height of 28 plus a gap of 6 below
    // cell 0.
    EXPECT_EQ(view.cells()[4]->geometry().top() - view.cells()[0]->geometry().top(), 28 + 6);
    const int width = view.cells()[0]->width();
    EXPECT_GE(width, 196);
    for (QWidget* cell : view.cells())
        EXPECT_EQ(cell->width(), width) << "the columns are even";
    // Left edge to left edge is one cell width plus the gap of 8 between columns.
    EXPECT_EQ(view.cells()[1]->geometry().left() - view.cells()[0]->geometry().left(), width + 8);
    talvorn::testing::writeShot(view, "windows-arrangement-hints");
    EXPECT_EQ(ArrangeHintView::columnCount(1), 1);
    // Even an empty list gives one column, so code that divides by the count does not meet zero.
    EXPECT_EQ(ArrangeHintView::columnCount(0), 1);
}

// The default shortcuts hold three modifiers and a key named in words: every title still shows whole.
TEST(ArrangeHintServiceTest, NoTitleIsCutBesideItsKeys) {
    const quint64 three = ShortcutModifiers::control | ShortcutModifiers::option | ShortcutModifiers::command;
    QList<ArrangeHintService::Entry> entries;
    for (const A arrangement : {A::maximize, A::bottomHalf, A::leftTwoThirds, A::centerThird, A::leftHalf})
        entries.append({arrangement, keys(36, "↩", three)});
    ArrangeHintView view(entries);
    view.show();
    // Lets pending layout events run first; the title and key widths below mean nothing until the
    // cells have their final geometry.
    QCoreApplication::processEvents();
    for (QWidget* widget : view.cells()) {
        // cells() hands out plain widgets, so this cast relies on the view putting nothing but
        // ArrangeHintCell objects in that list.
        auto* cell = static_cast<ArrangeHintCell*>(widget);
        EXPECT_FALSE(cell->title()->isTruncated()) << cell->title()->text().toStdString() << " is cut to "
                                                   << cell->title()->visibleLines().join(' ').toStdString();
        EXPECT_GE(cell->keys()->width(), cell->keys()->sizeHint().width()) << "every key cap shows";
    }
    talvorn::testing::writeShot(view, "windows-arrangement-hints-defaults");
}

// At scale 2 a 1920-pixel screen offers 960 points: the four columns of the default shortcuts (about
// 1,300 points) give way to as many as fit, and the panel the service shows stays within the area.
TEST(ArrangeHintServiceTest, ThePanelTakesOnlyTheColumnsItsWorkAreaHolds) {
    // The defaults come in a different map type from the one makeEntries and update take, so they
    // are copied pair by pair.
    QHash<A, KeyboardShortcut> shortcuts;
    for (auto it = defaultWindowShortcuts().begin(); it != defaultWindowShortcuts().end(); ++it)
        shortcuts.insert(it.key(), it.value());
    const auto entries = ArrangeHintService::makeEntries(shortcuts);
    ASSERT_GE(entries.size(), 4);
    ArrangeHintView wide(entries);
    EXPECT_EQ(wide.columns(), 4);
    ASSERT_GT(wide.sizeHint().width(), 960) << "the case is moot if four columns fit anyway";
    // The view gets the available width when it is built and must drop columns, not shorten
    // titles, to stay within it.
    for (const int available : {960, 700, 420}) {
        ArrangeHintView view(entries, available);
        view.show();
        QCoreApplication::processEvents();
        EXPECT_LE(view.width(), available) << available;
        EXPECT_LT(view.columns(), 4) << available;
        for (QWidget* widget : view.cells()) {
            auto* cell = static_cast<ArrangeHintCell*>(widget);
            EXPECT_FALSE(cell->title()->isTruncated()) << available << ": " << cell->title()->text().toStdString();
        }
    }
    // Margins of 14 on both sides, three columns of 300 and two gaps of 8 make 28 + 900 + 16 =
    // 944. Exactly 944 still holds three columns; 943 holds two.
    EXPECT_EQ(ArrangeHintView::columnCount(12, 300, 2 * 14 + 3 * 300 + 2 * 8), 3);
    EXPECT_EQ(ArrangeHintView::columnCount(12, 300, 2 * 14 + 3 * 300 + 2 * 8 - 1), 2);
    EXPECT_EQ(ArrangeHintView::columnCount(12, 300, 100), 1) << "never fewer than one column";

    platform::FakeGlobalInput input;
    // The panel stays up for 3000 ms here instead of 300, so it cannot hide itself while its
    // position is being read.
    ArrangeHintService service{input, {40ms, 3000ms, 0ms}, [] { return QList<QRect>{{0, 0, 960, 540}}; }};
    service.update(shortcuts);
    // The default shortcuts are held on Ctrl+Alt+Super.
    input.send(flags(InputModifiers::control | InputModifiers::alt | InputModifiers::super));
    ASSERT_TRUE(service.isWaiting());
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return service.isPanelVisible(); }, 1000))
        << "waited 1000 ms for the panel to show";
    EXPECT_LE(service.panel()->frameGeometry().width(), 960);
    EXPECT_GE(service.panel()->x(), 0);
}

TEST(ArrangeHintServiceTest, TheCellShowsTitleAndKeysOnColour) {
    ArrangeHintCell cell({A::leftHalf, keys(123, "←", ctrlAlt)});
    // 196 by 28 is the smallest cell; longer titles or more keys may widen it.
    EXPECT_EQ(cell.size(), QSize(196, 28));
    EXPECT_EQ(cell.title()->text(), "Left Half");
    EXPECT_EQ(cell.keys()->parts(), (QStringList{"Ctrl", "Alt", "←"}));
}

TEST(ArrangeHintServiceTest, HoldingTheCombinationLongEnoughShowsThePanelAndAnyKeyHidesIt) {
    HintRig rig;
    rig.service.update(threeShortcuts());
    ASSERT_TRUE(rig.service.isWatching());
    rig.input.send(flags(heldCtrlAlt));
    EXPECT_TRUE(rig.service.isWaiting());
    // The pair is no longer complete, so the wait that had just begun is called off.
    rig.input.send(flags(InputModifiers::control));
    EXPECT_FALSE(rig.service.isWaiting()) << "releasing one key before the wait ends shows nothing";
    // Twice the 40 ms wait, long enough for a timer that was not stopped to show the panel.
    QTest::qWait(80);
    EXPECT_FALSE(rig.service.isPanelVisible());

    rig.input.send(flags(heldCtrlAlt));
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return rig.service.isPanelVisible(); }, 1000)) << "waited 1000 ms for rig.service.isPanelVisible()";
    rig.input.send(flags(heldCtrlAlt));
    EXPECT_FALSE(rig.service.isWaiting()) << "a repeat of the held combination changes nothing while shown";
    // A key press hides the panel although the modifiers are still held, since the user is now
    // typing a shortcut.
    rig.input.send({InputEvent::Kind::keyDown, 0, InputModifiers{heldCtrlAlt}, false});
    EXPECT_FALSE(rig.service.isPanelVisible());
}

TEST(ArrangeHintServiceTest, AnExtraModifierKeepsThePanelAway) {
    HintRig rig;
    rig.service.update(threeShortcuts());
    // The held set has to match exactly. Ctrl+Alt+Shift contains the watched pair but does not
    // start the wait.
    rig.input.send(flags(heldCtrlAlt | InputModifiers::shift));
    EXPECT_FALSE(rig.service.isWaiting());
    rig.input.send(flags(heldCtrlAlt));
    EXPECT_TRUE(rig.service.isWaiting()) << "releasing Shift while holding the rest starts the wait";
}

TEST(ArrangeHintServiceTest, ThePanelHidesItselfAndAnEmptyUpdateStopsEverything) {
    HintRig rig;
    rig.service.update(threeShortcuts());
    rig.input.send(flags(heldCtrlAlt));
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return rig.service.isPanelVisible(); }, 1000)) << "waited 1000 ms for rig.service.isPanelVisible()";
    // The modifiers are still held when the time runs out. Hiding must not start another wait, or
    // the panel would blink on and off for as long as they stay down.
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return !rig.service.isPanelVisible(); }, 2000)) << "waited 2000 ms for !rig.service.isPanelVisible()";
    EXPECT_FALSE(rig.service.isWaiting()) << "it does not come back while nothing changes";

    // Letting everything go and holding the pair again is a real change, so a new wait starts.
    rig.input.send(flags(0));
    rig.input.send(flags(heldCtrlAlt));
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return rig.service.isPanelVisible(); }, 1000)) << "waited 1000 ms for rig.service.isPanelVisible()";
    // The panel is on screen at this point, so the empty update has to hide it as well as stop
    // watching and release the input monitor.
    rig.service.update({});
    EXPECT_FALSE(rig.service.isPanelVisible());
    EXPECT_FALSE(rig.service.isWatching());
    EXPECT_EQ(rig.input.liveMonitors(), 0);
}

TEST(ArrangeHintServiceTest, ThePanelSitsCentredTwentyEightPointsAboveTheBottomOfThePointersScreen) {
    const QList<QRect> areas{{0, 25, 1440, 850}, {1440, 0, 1920, 1040}};
    // The pointer is on the second area: x is 1440 + (1920 - 400) / 2 = 2200 and y is 1040 - 28 -
    // 120 = 892.
    EXPECT_EQ(ArrangeHintService::panelOrigin({400, 120}, {2000, 500}, areas), QPoint(2200, 1040 - 28 - 120));
    // The first area starts at y 25, so its lower edge is 25 + 850 = 875, not 850.
    EXPECT_EQ(ArrangeHintService::panelOrigin({400, 120}, {100, 100}, areas), QPoint(520, 875 - 28 - 120));
    // Without areas the result is that of a 1440 by 900 screen at the origin. The odd width gives
    // (1440 - 401) / 2 = 519.5, which rounds up to 520.
    EXPECT_EQ(ArrangeHintService::panelOrigin({401, 120}, {-50, -50}, {}), QPoint(520, 900 - 28 - 120));
}
