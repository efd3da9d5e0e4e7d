/*
 * Runs a shown NotchPageV2 on in-memory defaults and compares its widgets with the stored
 * InterfacePreferences, in both directions: a control is worked and the record read, or the record
 * is changed and the widgets read. Facts about the machine come from plain flags in the fixture,
 * which the page asks for through callbacks. A test first stores the settings it wants to start
 * from, then calls make(), then acts. Several expectations rest on the difference between an
 * option that is unset, whose shown value is derived, and one that is stored.
 */
#include "TALVORN/shell/notch/NotchPageV2.h"

#include "TALVORN/kit/HapticSlider.h"
#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3SheetFrame.h"
#include "TALVORN/maintenance/onboarding/V3DemoEmpty.h"
#include "TALVORN/shell/notch/NotchPermissionOption.h"
#include "TALVORN/shell/notch/NotchPolledFlag.h"
#include "TALVORN/shell/settings/PresenceChoice.h"
#include "tests/shell/notch/NotchPageTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QTest>

namespace talvorn {
namespace {

using testing::checked;
using testing::flip;

// The callbacks capture this and read the flags when they are called, so a test may change a flag
// after make(). The page is declared last so that it is destroyed first, while the flags and the
// base class's settings still exist.
struct NotchPageTest : testing::NotchSettingsFixture {
    bool notch = false;
    bool keysTaken = true;
    bool watched = true;
    int settingsOpened = 0;
    std::unique_ptr<NotchPageV2> page;

    // Called by the test body and not from a SetUp, because preferences and flags set before it
    // form the state the page is built from.
    void make() {
        NotchPageV2::Dependencies dependencies{.interface = interface, .defaults = *defaults};
        dependencies.openGeneralSettings = [this](const QWidget*) { ++settingsOpened; };
        dependencies.hasNotch = [this] { return notch; };
        dependencies.indicatorKeysTaken = [this] { return keysTaken; };
        dependencies.notificationsWatched = [this] { return watched; };
        page = std::make_unique<NotchPageV2>(
            V3PageDestination{QStringLiteral("notch"), QStringLiteral("Island"),
                              QStringLiteral("rectangle.topthird.inset.filled"), std::nullopt},
            std::move(dependencies));
        page->resize(1000, 900);
        page->show();
    }
    // Numbers count from 1 while the list counts from 0: tile(10) is the entry at index 9, and
    // tile(0) would ask for index -1.
    V3SwitchTile* tile(int number) const { return page->showTiles().at(number - 1); }
};

TEST_F(NotchPageTest, ANewRecordShowsTheOffStateWithEveryControlVisibleAndDisabled) {
    make();
    // isHidden() tells only whether the widget itself was hidden, whatever its parents do, so it
    // can tell the off state from the on card directly.
    EXPECT_FALSE(page->offState()->isHidden());
    EXPECT_TRUE(page->onCard()->isHidden());
    EXPECT_EQ(page->offState()->textView()->text(),
              QStringLiteral("Off. Nothing appears at the top of the screen until you turn it on."));
    EXPECT_TRUE(page->clickChoice()->isSelected());
    EXPECT_FALSE(page->hoverChoice()->isSelected());
    EXPECT_TRUE(page->hoverDelayCard()->isHidden());
    EXPECT_FALSE(page->openingGrid()->isEnabled());
    EXPECT_FALSE(page->showGrid()->isEnabled());
    EXPECT_FALSE(page->optionsCard()->isEnabled());
    for (V3SwitchTile* each : page->showTiles())
        EXPECT_FALSE(each->isHidden()) << each->titleText()->text().toStdString();
    // The derived defaults: activities, messages, disks, levels and full screen on; the rest off.
    const QList<bool> shown{true, true, false, true, false, false, true, false, true, false};
    // Index 0 is tile 1, so the list says that tiles 1, 2, 4, 7 and 9 are on. A failure prints i +
    // 1 to match the numbers that tile() takes.
    for (int i = 0; i < shown.size(); ++i)
        EXPECT_EQ(checked(page->showTiles()[i]), shown[i]) << i + 1;
    EXPECT_EQ(page->screenPicker()->currentText(), QStringLiteral("Built-in display"));
    EXPECT_FALSE(preferences().notchScreen) << "nothing is written until the user picks";
    testing::writeShot(*page, QStringLiteral("notch-page-off"));

    // preferences() returns a reference to the live record, so a copy is needed to keep the state
    // from before the click. Comparing whole records then also catches a write to a field this
    // test does not name.
    const InterfacePreferences before = preferences();
    page->turnOnButton()->click();
    InterfacePreferences expected = before;
    expected.notchEnabled = true;
    // No screen here has a notch: turned on to be seen, it is drawn on displays without one.
    expected.notchOnDisplaysWithoutNotch = true;
    EXPECT_EQ(preferences(), expected) << "Turn On sets the switch, and where it is drawn, and nothing else";
    EXPECT_TRUE(page->offState()->isHidden());
    EXPECT_FALSE(page->onCard()->isHidden());
    EXPECT_EQ(page->onLine()->text(), QStringLiteral("Click it to open it. Pointing only leans it out a little."));
    EXPECT_TRUE(page->showGrid()->isEnabled());
    EXPECT_TRUE(checked(page->stateSwitch()));
    flip(page->stateSwitch());
    EXPECT_FALSE(preferences().notchEnabled);
}

TEST_F(NotchPageTest, PointingToOpenShowsTheDelayWhichIsStoredInTwentiethsOfASecond) {
    // value_or(false) turns an error into false, so the assertion stops the test both when the
    // call fails and when it returns false.
    ASSERT_TRUE(interface.setNotchEnabled(true).value_or(false));
    // With a notch present the status line describes how to open the island. Without one, and with
    // drawing on other displays still off, it would say that nothing is drawn yet.
    notch = true;
    make();
    page->hoverChoice()->click();
    EXPECT_EQ(preferences().notchPresence, NotchPresence::hover);
    EXPECT_FALSE(page->hoverDelayCard()->isHidden());
    // 0.18 is no multiple of 0.05, so the text shows the starting delay unrounded; rounding
    // belongs to the edits below.
    EXPECT_EQ(page->hoverDelayText()->text(), QStringLiteral("0.18 s"));
    EXPECT_EQ(page->onLine()->text(), QStringLiteral("Rest the pointer on it to open it."));
    struct Move {
        double to;
        double stored;
    };
    // Edits go to the nearest 0.05: 0.37 is 7.4 steps and becomes 7, or 0.35, while 0.375 is
    // exactly 7.5 steps and goes up to 8, or 0.4. Both ends stay as they are, and 0.0 must be
    // stored as a real value, not as an unset delay.
    for (const Move& move : {Move{0.37, 0.35}, Move{0.375, 0.4}, Move{1.0, 1.0}, Move{0.0, 0.0}}) {
        emit page->hoverDelaySlider()->valueEdited(move.to);
        ASSERT_TRUE(preferences().notchHoverDelay) << move.to;
        EXPECT_DOUBLE_EQ(*preferences().notchHoverDelay, move.stored) << move.to;
    }
    // A delay stored from outside the page has to reach both the text and the slider, here with a
    // value above the edits tried before.
    ASSERT_TRUE(interface.setNotchHoverDelay(1.5).value_or(false));
    EXPECT_EQ(page->hoverDelayText()->text(), QStringLiteral("1.50 s"));
    EXPECT_DOUBLE_EQ(page->hoverDelaySlider()->value(), 1.5);

    page->clickChoice()->click();
    EXPECT_EQ(preferences().notchPresence, NotchPresence::whileActive);
    EXPECT_TRUE(page->hoverDelayCard()->isHidden());
    // A record holding the third presence shows the click choice; the page never writes it.
    ASSERT_TRUE(interface.setNotchPresence(NotchPresence::changes).value_or(false));
    EXPECT_TRUE(page->clickChoice()->isSelected());
}

TEST_F(NotchPageTest, WithoutANotchTheLabelPointsAtDisplaysWithoutANotchUntilItIsOn) {
    ASSERT_TRUE(interface.setNotchEnabled(true).value_or(false));
    make();
    // notch is still false, so the introduction speaks of a drawn island; the last part of the
    // test sees the other wording.
    EXPECT_TRUE(page->introduction()->text().startsWith(QStringLiteral("TALVORN draws an island at the top centre of the screen")));
    EXPECT_FALSE(page->noNotchLabel()->isHidden());
    // Nothing is drawn yet, so the page offers nothing to point at.
    EXPECT_EQ(page->onLine()->text(), QStringLiteral("Not drawn yet: no screen here has a notch."));
    // Tile 10 is the switch for displays without a notch. Turning it on removes the reason for the
    // label and for the "Not drawn" line together.
    flip(tile(10));
    EXPECT_TRUE(preferences().notchOnDisplaysWithoutNotch);
    EXPECT_TRUE(page->noNotchLabel()->isHidden());
    EXPECT_FALSE(page->onLine()->text().startsWith(QStringLiteral("Not drawn")));
    testing::writeShot(*page, QStringLiteral("notch-page-on"));

    // Changing the flag notifies nobody. The preference update after it makes the page ask again,
    // and the label must stay hidden although the option is off once more, because a notch is now
    // there.
    notch = true;
    ASSERT_TRUE(interface.update([](InterfacePreferences& p) { p.notchOnDisplaysWithoutNotch = false; }).value_or(false));
    EXPECT_TRUE(page->introduction()->text().startsWith(QStringLiteral("The black notch")));
    EXPECT_TRUE(page->noNotchLabel()->isHidden());
}

TEST_F(NotchPageTest, ShortMessagesOffDisablesWhatNeedsThemAndKeepsTheirValues) {
    ASSERT_TRUE(interface.setNotchEnabled(true).value_or(false));
    // Tile 5 is off by default. Storing true first makes its later checked state proof that
    // disabling kept the value, not that a default was shown.
    ASSERT_TRUE(interface.setNotchOption(&InterfacePreferences::notchNetwork, true).value_or(false));
    make();
    // Tile 2 is the switch for short messages; tiles 4 to 7 depend on it and the others must stay
    // usable.
    flip(tile(2));
    EXPECT_EQ(preferences().notchNotices, false);
    for (int number : {4, 5, 6, 7})
        EXPECT_FALSE(tile(number)->isEnabled()) << number;
    for (int number : {1, 3, 8, 9, 10})
        EXPECT_TRUE(tile(number)->isEnabled()) << number;
    EXPECT_TRUE(checked(tile(5))) << "a disabled tile keeps its value";
    for (QWidget* option : std::initializer_list<QWidget*>{page->replacesNotificationsRow(), page->trashesDiskImagesRow(),
                                                           page->focusOption(), page->notificationsOption(),
                                                           page->indicatorKeysOption()})
        EXPECT_FALSE(option->isEnabled());
    // A click on a disabled switch is dropped, so notchDisks stays unset instead of taking the
    // opposite of what the tile shows.
    flip(tile(4));
    EXPECT_EQ(preferences().notchDisks, std::nullopt) << "a disabled tile does not react";
    flip(tile(2));
    EXPECT_EQ(preferences().notchNotices, true);
    EXPECT_TRUE(tile(5)->isEnabled());
    EXPECT_TRUE(page->trashesDiskImagesRow()->isEnabled());
    // The same flip now counts: Disks was unset and shown as on, so the first flip stores false.
    // Messages are on again at this point, which leaves Disks as the one reason for the disk image
    // row to be disabled.
    flip(tile(4));
    EXPECT_EQ(preferences().notchDisks, false);
    EXPECT_FALSE(page->trashesDiskImagesRow()->isEnabled()) << "the disk image row also waits for Disks";
    EXPECT_FALSE(page->hidesBannersRow()->isEnabled()) << "banners are never closed on this desktop";
}

TEST_F(NotchPageTest, AnUnsetOptionShowsWhatTheIslandDerivesAndTheFirstFlipStoresIt) {
    ASSERT_TRUE(interface.setNotchEnabled(true).value_or(false));
    // This presence changes a derived default: tile 1 starts on in a new record but off here. The
    // flip must store the opposite of the shown value, so true.
    ASSERT_TRUE(interface.setNotchPresence(NotchPresence::changes).value_or(false));
    make();
    EXPECT_FALSE(checked(tile(1))) << "activities are off by default while the island shows only changes";
    flip(tile(1));
    EXPECT_EQ(preferences().notchActivities, true);
    flip(tile(8));
    EXPECT_EQ(preferences().notchGlass, true);

    // Setting the index from code does not count as a user's choice in a Qt combo box, so
    // activated is emitted by hand to make the page store it.
    page->screenPicker()->setCurrentIndex(2);
    emit page->screenPicker()->activated(2);
    EXPECT_EQ(preferences().notchScreen, NotchScreen::pointer);
    // Rows that would change nothing on this desktop are not shown at all.
    EXPECT_FALSE(page->hapticSettingsButton()->isVisibleTo(page.get()));
    // isVisibleTo(page) also sees a hidden parent between the row and the page, which isHidden()
    // on the row alone would miss.
    EXPECT_FALSE(page->trashesDiskImagesRow()->isVisibleTo(page.get()));
    for (V3SwitchTile* each : page->showTiles())
        EXPECT_NE(each->titleText()->text(), QStringLiteral("On the lock screen"));
}

TEST_F(NotchPageTest, OptionsWarnWhileTheirNeedIsUnmetAndStopWarningOnTheNextTick) {
    // Both needs start unmet, before make(), so the page's first answers are already negative.
    keysTaken = false;
    watched = false;
    ASSERT_TRUE(interface.setNotchEnabled(true).value_or(false));
    make();
    NotchPermissionOption& keys = *page->indicatorKeysOption();
    EXPECT_TRUE(keys.note()->isHidden());
    EXPECT_TRUE(keys.warning()->isHidden()) << "with the option off nothing is shown";
    EXPECT_TRUE(keys.need().isPolling()) << "the timer runs while the card is on screen";
    // Switching the option on brings up the note and the warning together. The note stays for as
    // long as the option is on, the warning only until the need is met.
    flip(keys.optionRow());
    EXPECT_EQ(preferences().notchReplacesIndicator, true);
    EXPECT_FALSE(keys.note()->isHidden());
    EXPECT_FALSE(keys.warning()->isHidden());
    keysTaken = true;
    // Calling tick() stands in for the timer, so the test need not wait. The changed flag has no
    // effect on the warning until then.
    keys.need().tick();
    EXPECT_TRUE(keys.warning()->isHidden());
    EXPECT_FALSE(keys.note()->isHidden());

    NotchPermissionOption& notifications = *page->notificationsOption();
    flip(notifications.optionRow());
    EXPECT_FALSE(notifications.warning()->isHidden());
    flip(notifications.optionRow());
    EXPECT_EQ(preferences().notchNotifications, false) << "once touched, the option is never left unset";
    // The need is met while the option is off. The tick must be ignored in that state, so
    // switching on again still shows the old answer and only the tick after that clears the
    // warning.
    watched = true;
    notifications.need().tick();
    flip(notifications.optionRow());
    EXPECT_FALSE(notifications.warning()->isHidden()) << "an option switched off does not poll";
    notifications.need().tick();
    EXPECT_TRUE(notifications.warning()->isHidden());
    testing::writeShot(*page->optionsCard(), QStringLiteral("notch-page-options"));
    // Polling is tied to the page being on screen: it stops here although the keys option is still
    // on.
    page->hide();
    EXPECT_FALSE(keys.need().isPolling());
}

TEST_F(NotchPageTest, ChoosingASheetSectionOpensItsSheetDisabledWhileTheNotchIsOff) {
    make();
    // choose() takes the whole section item, so it is looked up by id. If no item matched, no
    // sheet would open and the assertion below would stop the test.
    for (const V3SectionItem& item : NotchPageV2::sections()) {
        if (item.id == QStringLiteral("pages"))
            page->page()->choose(item);
    }
    ASSERT_TRUE(page->page()->sheet());
    EXPECT_EQ(page->page()->sheet()->title, QStringLiteral("Extra Pages"));
    ASSERT_TRUE(page->sheetContent());
    EXPECT_FALSE(page->sheetContent()->isEnabled());
    // The sheet is already open here, so its content has to follow the setting without being
    // chosen again.
    ASSERT_TRUE(interface.setNotchEnabled(true).value_or(false));
    EXPECT_TRUE(page->sheetContent()->isEnabled());
    page->page()->choose({QStringLiteral("nothing"), QStringLiteral("Nothing"), QStringLiteral("sparkles"), false});
    EXPECT_FALSE(page->page()->sheet()) << "an id without a sheet leaves none open";

    for (const V3SectionItem& item : NotchPageV2::sections()) {
        if (item.id == QStringLiteral("activities"))
            page->page()->choose(item);
    }
    ASSERT_TRUE(page->sheetContent());
    EXPECT_TRUE(page->sheetContent()->isEnabled());
    // Live activities is on by default in this record, so one flip turns it off, and the open
    // sheet must react at once.
    flip(tile(1));
    EXPECT_FALSE(page->sheetContent()->findChild<V3SwitchTile*>()->isEnabled())
        << "the activities card waits for Live activities";
}

} // namespace
} // namespace talvorn
