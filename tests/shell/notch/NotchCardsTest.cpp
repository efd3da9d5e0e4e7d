/*
 * Tests the notch settings cards against the stored preferences. A card is built over the
 * fixture's interface, a test flips or moves its rows, and the result is read back from
 * preferences(). It also runs the other way: interface.update() writes a list, and the open card
 * must show it without being rebuilt. The lists hold names, some of which a card may not know or
 * be able to show. The last test saves a whole layout draft with saveIslandLayout() and has no
 * card.
 */
#include "TALVORN/island/views/NotchLayoutDraft.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/shell/notch/NotchActivitiesCard.h"
#include "TALVORN/shell/notch/NotchCallPermissionHint.h"
#include "TALVORN/shell/notch/NotchDropTilesCard.h"
#include "TALVORN/shell/notch/NotchExtrasCard.h"
#include "TALVORN/shell/notch/NotchOrderRow.h"
#include "TALVORN/shell/notch/NotchPolledFlag.h"
#include "TALVORN/shell/notch/NotchTabOrderCard.h"
#include "TALVORN/shell/model/IslandNotchPreferences.h"
#include "tests/shell/notch/NotchPageTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QMenu>

namespace talvorn {
namespace {

using testing::checked;
using testing::flip;
using K = IslandActivityKind;
using T = NotchDropTile;

// Read anew on each call. No value means that no list is stored, which is what remains when
// nothing is hidden.
struct NotchCardsTest : testing::NotchSettingsFixture {
    std::optional<QStringList> hidden() const { return preferences().notchHiddenActivities; }
};

// heightForWidth() is negative for a widget whose height doesn't depend on its width, and then the
// size hint is used. The card is really shown because isVisible() is false for a row in a hidden
// parent.
template <typename Card>
std::unique_ptr<Card> shown(std::unique_ptr<Card> card) {
    card->resize(720, card->heightForWidth(720) > 0 ? card->heightForWidth(720) : card->sizeHint().height());
    card->show();
    return card;
}

TEST_F(NotchCardsTest, ActivitiesHideKindsInTheOrderHiddenAndCallsAlsoSwitchTheirOption) {
    // Captured by reference: setting it later changes what the card's callback returns, without a
    // new card.
    bool watched = false;
    auto card = shown(std::make_unique<NotchActivitiesCard>(interface, [&watched] { return watched; }));
    ASSERT_EQ(card->tiles().size(), 13);
    EXPECT_EQ(card->tiles().first()->titleText()->text(), islandActivityKindTitle(K::nowPlaying));
    for (IslandActivityKind kind : NotchLayoutDraft::settingsOrder)
        EXPECT_EQ(checked(card->tile(kind)), kind != K::call) << islandActivityKindName(kind).toStdString();
    EXPECT_FALSE(card->callHint());
    testing::writeShot(*card, QStringLiteral("notch-activities-card"));

    flip(card->tile(K::timer));
    flip(card->tile(K::nowPlaying));
    // The order is that of the flips. Tile order would put nowPlaying first, as it is the first
    // tile.
    EXPECT_EQ(hidden(), (QStringList{"timer", "nowPlaying"}));
    flip(card->tile(K::timer));
    flip(card->tile(K::nowPlaying));
    EXPECT_EQ(hidden(), std::nullopt) << "the last one shown again clears the list";

    flip(card->tile(K::call));
    EXPECT_EQ(preferences().notchCalls, true);
    ASSERT_TRUE(card->callHint());
    EXPECT_EQ(card->callHint()->text()->text(), NotchCallPermissionHint::waitingText());
    watched = true;
    // tick() makes the hint ask the callback again at once, so the test need not wait for a timer.
    card->callHint()->need().tick();
    EXPECT_EQ(card->callHint()->text()->text(), NotchCallPermissionHint::watchedText());
    flip(card->tile(K::call));
    EXPECT_EQ(preferences().notchCalls, false);
    EXPECT_EQ(hidden(), QStringList{"call"});
    EXPECT_FALSE(card->callHint());

    // Calls on while "call" is hidden read off; repeats and unknown names survive a flip untouched.
    ASSERT_TRUE(interface.update([](InterfacePreferences& p) {
        p.notchCalls = true;
        p.notchHiddenActivities = QStringList{"call", "timer", "timer", "teleport"};
    }).value_or(false));
    // Both must agree for the tile to read on: the option is true here, but the hidden list wins
    // and no hint is shown.
    EXPECT_FALSE(checked(card->tile(K::call)));
    EXPECT_FALSE(card->callHint());
    EXPECT_FALSE(checked(card->tile(K::timer)));
    // One flip takes out both "timer" entries, while "call" and the unknown "teleport" stay in
    // their order.
    flip(card->tile(K::timer));
    EXPECT_EQ(hidden(), (QStringList{"call", "teleport"}));

    card->setEnabled(false);
    flip(card->tile(K::awake));
    EXPECT_EQ(hidden(), (QStringList{"call", "teleport"})) << "a disabled card does not react";
    EXPECT_DOUBLE_EQ(card->tile(K::awake)->drawnOpacity(), 0.5);
}

TEST_F(NotchCardsTest, DropTilesAreChosenUpToFiveAndOrderedAndTheFirstChangeCleansTheList) {
    auto card = shown(std::make_unique<NotchDropTilesCard>(interface, NotchDropTileHost{true, true, true, true}));
    const auto titles = [&card] {
        QStringList shownTitles;
        for (NotchOrderRow* row : card->rows())
            shownTitles << row->titleText()->text();
        return shownTitles;
    };
    // No other platform's file sharing among the standard tiles, and no Messages, which Linux lacks.
    EXPECT_EQ(titles(), (QStringList{"Shelf", "Copy", "Make Smaller", "KDE Connect", "Zip", "Remove Background", "Mail"}));
    ASSERT_EQ(card->rows().size(), 7);
    // Chosen tiles come first, in their order, and the rest follow. The three standard ones are
    // chosen, so only rows 0 to 2 have arrows.
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(checked(card->rows()[i]), i < 3) << i;
        EXPECT_EQ(card->rows()[i]->upButton() != nullptr, i < 3) << "arrows only for chosen tiles";
    }
    EXPECT_FALSE(card->rows()[0]->upButton()->isEnabled());
    EXPECT_FALSE(card->rows()[2]->downButton()->isEnabled());
    EXPECT_EQ(card->footer()->text(), QStringLiteral("Up to 5. A tile that doesn't fit what you drag (Zip for a link) stays away."));
    testing::writeShot(*card, QStringLiteral("notch-drop-tiles-card"));

    // Each newly chosen tile goes to the end of the chosen ones, so rows 3 and 4 keep their places
    // and the count reaches five. The two that are left can then no longer be switched on.
    flip(card->rows()[3]);
    flip(card->rows()[4]);
    EXPECT_EQ(preferences().notchDropTiles, (QStringList{"shelf", "copy", "fitting", "kdeConnect", "zip"}));
    for (int i = 5; i < 7; ++i)
        EXPECT_FALSE(card->rows()[i]->toggle()->isEnabled()) << i;
    card->rows()[4]->upButton()->click();
    EXPECT_EQ(preferences().notchDropTiles, (QStringList{"shelf", "copy", "fitting", "zip", "kdeConnect"}));

    // rows() is fetched again each time. Switching off the first row moves it behind the chosen
    // ones, so row 0 is again a chosen tile until none is left.
    for (int left = 5; left > 0; --left)
        flip(card->rows()[0]);
    EXPECT_EQ(preferences().notchDropTiles, QStringList{}) << "the card may leave no tile at all";
    for (NotchOrderRow* row : card->rows()) {
        EXPECT_TRUE(row->toggle()->isEnabled());
        EXPECT_FALSE(row->upButton());
    }

    ASSERT_TRUE(interface.update([](InterfacePreferences& p) {
        p.notchDropTiles = QStringList{"zip", "teleport", "zip", "airDrop", "mail"};
    }).value_or(false));
    // The second "zip" and the unknown "teleport" are skipped, and "airDrop" is read as KDE
    // Connect, which leaves three chosen rows.
    EXPECT_EQ(titles().mid(0, 3), (QStringList{"Zip", "KDE Connect", "Mail"})) << "a list saved before the rename";
    // Moving Mail up is the first change, and it stores the cleaned list: no repeat, no unknown
    // name, and kdeConnect for the old name.
    card->rows()[2]->upButton()->click();
    EXPECT_EQ(preferences().notchDropTiles, (QStringList{"zip", "mail", "kdeConnect"}));
}

// A machine without KDE Connect's client or an e-mail program: the sheet lists neither, says why with
// what to install, and a saved list naming them gives their places to tiles that can show, while
// keeping their names for when they are installed.
TEST_F(NotchCardsTest, DropTilesThisMachineCannotShowAreNotOfferedAndTheSheetSaysWhy) {
    ASSERT_TRUE(interface.update([](InterfacePreferences& p) {
        p.notchDropTiles = QStringList{"kdeConnect", "shelf", "copy", "fitting", "mail"};
    }).value_or(false));
    // Only the last two flags differ from the test above, and KDE Connect and Mail are the two
    // tiles that go.
    auto card = shown(std::make_unique<NotchDropTilesCard>(interface, NotchDropTileHost{true, true, false, false}));
    QStringList titles;
    for (NotchOrderRow* row : card->rows())
        titles << row->titleText()->text();
    EXPECT_EQ(titles, (QStringList{"Shelf", "Copy", "Make Smaller", "Zip", "Remove Background"}));
    const QString footer = card->footer()->text();
    EXPECT_TRUE(footer.contains(QStringLiteral("KDE Connect isn't offered")) && footer.contains(QStringLiteral("kdeconnect")))
        << footer.toStdString();
    EXPECT_TRUE(footer.contains(QStringLiteral("Mail isn't offered"))) << footer.toStdString();
    testing::writeShot(*card, QStringLiteral("notch-drop-tiles-card-missing"));
    // Three of the five saved names can show, so two places are free. Zip and Remove Background
    // take them, and the two missing names move behind the five, which makes seven stored.
    flip(card->rows()[3]);
    flip(card->rows()[4]);
    EXPECT_EQ(preferences().notchDropTiles, (QStringList{"shelf", "copy", "fitting", "zip", "cutOut", "kdeConnect", "mail"}))
        << "five tiles that show, the missing ones kept behind them";
    DropTileOffer offer{{2, QStringLiteral("a.png"), true, true}, IslandRecipe::smallerImages, false, true, true, false};
    EXPECT_EQ(offeredDropTiles(preferences().notchDropTiles, offer).size(), 5) << "a drop shows the five";
    card->setChosen(NotchDropTile::kdeConnect, true);
    EXPECT_EQ(notchDropTiles(preferences().notchDropTiles).size(), 7) << "a missing tile can't be switched on";
}

TEST_F(NotchCardsTest, TabOrderMovesTheWholeOrderAndHidesPagesSortedOrNotAtAll) {
    auto card = shown(std::make_unique<NotchTabOrderCard>(interface));
    const auto titles = [&card] {
        QStringList shownTitles;
        for (NotchOrderRow* row : card->rows())
            shownTitles << row->titleText()->text();
        return shownTitles;
    };
    EXPECT_EQ(titles(), (QStringList{"Now", "Shelf", "Clipboard", "Today", "Mirror"}));
    for (NotchOrderRow* row : card->rows())
        EXPECT_TRUE(checked(row));
    EXPECT_FALSE(card->rows()[0]->toggle()->isEnabled()) << "Now always stays";
    EXPECT_FALSE(card->rows()[0]->upButton()->isEnabled());
    EXPECT_FALSE(card->rows()[4]->downButton()->isEnabled());
    // Row 3 is Today, which has its own calendar option; the note is there while that is off and
    // goes at the end of the test, when it is on.
    ASSERT_TRUE(card->rows()[3]->noteText());
    EXPECT_EQ(card->rows()[3]->noteText()->text(), NotchTabOrderCard::optionNote());
    EXPECT_FALSE(card->rows()[2]->noteText());
    testing::writeShot(*card, QStringLiteral("notch-tab-order-card"));

    // One move stores the full order of five, not just the pair that changed places. Today is
    // stored as "calendar".
    card->rows()[4]->upButton()->click();
    EXPECT_EQ(preferences().notchTabOrder, (QStringList{"now", "shelf", "clipboard", "mirror", "calendar"}));
    // Hides Shelf, then Clipboard, yet the stored list is sorted by name, unlike the hidden
    // activities, which keep the order of the flips.
    flip(card->rows()[1]);
    flip(card->rows()[2]);
    EXPECT_EQ(preferences().notchHiddenTabs, (QStringList{"clipboard", "shelf"}));
    flip(card->rows()[1]);
    EXPECT_EQ(preferences().notchHiddenTabs, QStringList{"clipboard"});
    flip(card->rows()[2]);
    EXPECT_EQ(preferences().notchHiddenTabs, std::nullopt);

    ASSERT_TRUE(interface.update([](InterfacePreferences& p) {
        p.notchTabOrder = QStringList{"clipboard"};
        p.notchHiddenTabs = QStringList{"now"};
        p.notchCalendar = true;
    }).value_or(false));
    // The one saved name goes first, and the pages it leaves out follow in their standard order.
    EXPECT_EQ(titles(), (QStringList{"Clipboard", "Now", "Shelf", "Today", "Mirror"}));
    EXPECT_TRUE(checked(card->rows()[1])) << "Now is never hidden, whatever was saved";
    EXPECT_FALSE(card->rows()[3]->noteText()) << "the calendar option is on";
}

TEST_F(NotchCardsTest, ExtrasSwitchThePagesAndPickUpToFourShortcutsInPickingOrder) {
    QStringList names{"Morning", "Focus", "Backup", "Lights", "Tea"};
    auto card = shown(std::make_unique<NotchExtrasCard>(interface, [&names] { return names; }));
    EXPECT_FALSE(checked(card->calendarRow()));
    flip(card->calendarRow());
    flip(card->calendarRow());
    EXPECT_EQ(preferences().notchCalendar, false) << "absent reads off; once touched it is stored";
    flip(card->mirrorRow());
    EXPECT_EQ(preferences().notchMirror, true);

    // Each call fills a new menu, so it shows the state after the latest choice. The tuple holds
    // text, checked and enabled.
    const auto menuItems = [&card] {
        QMenu menu;
        card->fillMenu(menu);
        QList<std::tuple<QString, bool, bool>> items;
        for (QAction* action : menu.actions()) {
            if (!action->isSeparator())
                items.append({action->text(), action->isChecked(), action->isEnabled()});
        }
        return items;
    };
    const auto choose = [&card](const QString& name) {
        QMenu menu;
        card->fillMenu(menu);
        for (QAction* action : menu.actions()) {
            if (action->text() == name)
                action->trigger();
        }
    };
    EXPECT_FALSE(menuItems().contains(std::tuple{QStringLiteral("Remove All"), false, true}));
    for (const char* name : {"Lights", "Morning", "Focus", "Backup"})
        choose(QString::fromLatin1(name));
    EXPECT_EQ(preferences().notchShortcuts, (QStringList{"Lights", "Morning", "Focus", "Backup"}));
    EXPECT_EQ(card->shortcutsRow()->hintText()->text(), QStringLiteral("Lights · Morning · Focus · Backup"));
    // With four picked, an unpicked name is disabled, but a picked one stays enabled so that it
    // can be taken off; doing that with Focus frees a place and enables Tea.
    EXPECT_TRUE(menuItems().contains(std::tuple{QStringLiteral("Tea"), false, false})) << "a fifth is disabled";
    EXPECT_TRUE(menuItems().contains(std::tuple{QStringLiteral("Focus"), true, true}));
    choose(QStringLiteral("Focus"));
    EXPECT_TRUE(menuItems().contains(std::tuple{QStringLiteral("Tea"), false, true}));
    choose(QStringLiteral("Remove All"));
    EXPECT_EQ(preferences().notchShortcuts, std::nullopt);
    EXPECT_EQ(card->shortcutsRow()->hintText()->text(), NotchExtrasCard::noShortcutsHint());
    testing::writeShot(*card, QStringLiteral("notch-extras-card"));

    names.clear();
    card->hide();
    card->show();
    EXPECT_EQ(menuItems(), (QList<std::tuple<QString, bool, bool>>{{QStringLiteral("No Shortcuts found"), false, false}}));
}

TEST_F(NotchCardsTest, ExtrasLeaveTheShortcutsRowOutWhereNoToolListsThem) {
    // An empty function differs from one that returns no names: the latter keeps the row and gives
    // the "No Shortcuts found" entry, while this one leaves the row out.
    auto card = shown(std::make_unique<NotchExtrasCard>(interface, NotchExtrasCard::ShortcutNames{}));
    EXPECT_TRUE(card->calendarRow()->isVisible());
    EXPECT_TRUE(card->mirrorRow()->isVisible());
    EXPECT_FALSE(card->shortcutsRow()->isVisible());
}

TEST_F(NotchCardsTest, TheEditorsLayoutIsToldSavedUnchangedOrRefusedWithWhy) {
    ASSERT_TRUE(interface.setNotchEnabled(true).value_or(false));
    NotchLayoutDraft draft = NotchLayoutDraft::from(islandOptions(preferences()));
    draft.toggleTab(IslandTab::calendar);
    using O = IslandLayoutSaving::Outcome;
    EXPECT_EQ(saveIslandLayout(interface, draft.saved()).outcome, O::saved);
    EXPECT_EQ(preferences().notchCalendar, true);
    EXPECT_EQ(preferences().notchTabOrder, (QStringList{"now", "shelf", "clipboard", "calendar", "mirror"}));
    EXPECT_TRUE(preferences().notchEnabled) << "fields outside the layout keep their value";
    // The same draft again matches what is now stored, so there is nothing to write.
    EXPECT_EQ(saveIslandLayout(interface, draft.saved()).outcome, O::unchanged);

    // More hidden names than the settings hold: refused, with a sentence, and nothing stored.
    NotchLayoutDraft::Saved tooMany = draft.saved();
    for (int i = 0; i < 40; ++i)
        tooMany.hiddenActivities << QStringLiteral("kind%1").arg(i);
    // A copy of all preferences, so the comparison at the end also catches a save that wrote some
    // fields before it was refused.
    const InterfacePreferences before = preferences();
    const IslandLayoutSaving refused = saveIslandLayout(interface, tooMany);
    EXPECT_EQ(refused.outcome, O::refused);
    EXPECT_TRUE(refused.reason.endsWith(QLatin1Char('.'))) << refused.reason.toStdString();
    EXPECT_EQ(preferences(), before);
}

} // namespace
} // namespace talvorn
