/*
 * Drives the Home page's two main widgets, HomeView and HomeAttention, against a test model and
 * checks what they show, what they store and where their buttons lead. The HomeFixture tests
 * change settings, call build() and then read the view; the HomeAttention tests put modules, notes
 * or shortcuts into a failed state and follow the strips that appear. Stored settings live in the
 * model, not in the view, so a view built later on the same model sees what an earlier one wrote.
 * Checks on positions or pixels need the view shown and settled first, because layout runs in the
 * event loop. Navigation is read from a router, which may be the test's own or the model's.
 */
#include "TALVORN/shell/home/HomeView.h"

#include "TALVORN/shell/home/HomeAttention.h"
#include "TALVORN/shell/home/HomeTrayNote.h"
#include "TALVORN/shell/delegate/StatusItemController.h"
#include "TALVORN/shell/delegate/TrayPresence.h"
#include "TALVORN/shell/entry/scenes/SceneBridge.h"
#include "TALVORN/shell/panel/NowList.h"
#include "TALVORN/kit/DSStatusStrip.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Idea.h"
#include "TALVORN/shell/mainwindow/InterfaceSettings.h"
#include "TALVORN/shell/mainwindow/MainWindowView.h"
#include "TALVORN/shell/mainwindow/NavigationRouter.h"
#include "TALVORN/shell/tiles/FocusRingOverlay.h"
#include "TALVORN/shell/tiles/TileBoard.h"
#include "TALVORN/shell/tiles/TileGallery.h"
#include "TALVORN/shell/tiles/TileSymbolButton.h"
#include "TALVORN/vocabulary/DefaultWindowShortcuts.h"
#include "TALVORN/vocabulary/UnsavedWork.h"
#include "TALVORN/launcher/notes/Notes.h"
#include "TALVORN/power/keepawake/KeepAwakeController.h"
#include "platform/testing/FakeHotKeys.h"
#include "platform/testing/FakeStatusItems.h"
#include "tests/shell/entry/scenes/SceneTestModel.h"
#include "tests/support/StoreFaults.h"
#include "tests/support/TestSupport.h"
#include "tests/kit/KitShots.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <algorithm>
#include <QKeyEvent>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using T = ControlTile;
using D = TalvornDestination;

// Every tile has a view here: a label with its title, standing in for the tools' own tiles.
std::vector<ControlTileView::Row> everyTile() {
    std::vector<ControlTileView::Row> rows;
    for (T tile : allControlTiles()) {
        // The tile is captured by value because the builder runs later, when the view is made,
        // long after this loop variable is gone.
        rows.push_back({tile, [tile](AppModel&, bool) {
                            // The label is created without a parent, so whoever calls the builder
                            // has to place it in a widget that will own it.
                            auto* label = new QLabel(controlTileSubtitle(tile));
                            label->setWordWrap(true);
                            return label;
                        }});
    }
    return rows;
}

// Layout requests travel up one level per turn of the event loop.
void settle() {
    // One wait would move a layout request up by a single level. Ten turns cover a nesting of
    // about ten widgets; a deeper tree would need more before positions and heights can be
    // trusted.
    for (int turn = 0; turn < 10; ++turn)
        QTest::qWait(1);
}

// Members are destroyed in reverse order, so the view goes before the router and the model it was
// given by reference. Keep home last when adding members.
struct HomeFixture : ::testing::Test {
    testing::SceneTestModel app;
    NavigationRouter router;
    // Handed to the view by build(), so a test that wants other tiles has to change this list
    // before it calls build().
    std::vector<ControlTileView::Row> tiles = everyTile();
    std::unique_ptr<HomeView> home;

    InterfaceSettings& interface() { return app.model->interfaceSettings(); }
    // Kept apart from the constructor so that a test can store settings or change tiles first. It
    // may be called again in one test: the new view is constructed before the old one is
    // destroyed, and both use the same model, so stored values carry over.
    void build() {
        home = std::make_unique<HomeView>(
            *app.model, router, interface(), [](D) { return true; }, tiles);
        home->resize(900, 800);
    }
};

TEST_F(HomeFixture, FollowsThePanelUntilTheFirstChangeOnHome) {
    build();
    home->show();
    // Dark comes last and no step sets it back, so the arranging shot further down is taken in the
    // dark appearance too. Settling after each change lets the view lay itself out before its
    // picture is written.
    for (const auto& [appearance, name] :
         {std::pair{testing::lightAppearance(), "light"}, std::pair{testing::darkAppearance(), "dark"}}) {
        KitEnvironment::setAppearance(home.get(), appearance);
        settle();
        testing::writeShot(*home, QStringLiteral("home-%1").arg(name));
    }
    // Nothing is stored for Home yet, so its list is read from the panel's. The board shows the
    // same as the standard list because the panel still has its own defaults.
    EXPECT_EQ(home->homeTiles(), interface().preferences().panelTiles);
    EXPECT_EQ(home->board()->shownTiles(), HomeView::standardTiles());
    EXPECT_FALSE(home->isEditing());
    EXPECT_EQ(home->editButton()->text(), QStringLiteral("Edit Controls"));
    EXPECT_TRUE(home->resetButton()->isHidden());
    EXPECT_TRUE(home->emptyText()->isHidden());
    EXPECT_EQ(home->gallery(), nullptr);

    home->setEditing(true);
    settle();
    testing::writeShot(*home, QStringLiteral("home-arranging"));
    // Nothing below the board overlaps it.
    const QWidget* addSection = home->gallery()->parentWidget()->parentWidget();
    // Both points are mapped into the scrolled content widget, so the scroll position does not
    // matter. The section's top may touch the board's bottom edge but may not lie above it.
    EXPECT_GE(addSection->mapTo(home->widget(), QPoint(0, 0)).y(),
              home->board()->mapTo(home->widget(), QPoint(0, home->board()->height())).y());
    EXPECT_EQ(home->editButton()->text(), QStringLiteral("Done"));
    // The standard ten tiles fill six rows here, and six rows have five gaps between them, hence
    // one spacing fewer than rows.
    EXPECT_EQ(home->board()->height(), 6 * HomeView::boardRowHeight + 5 * HomeView::boardSpacing);
    // Reset is shown while arranging but has nothing to do as long as Home's list equals the
    // standard one.
    EXPECT_FALSE(home->resetButton()->isEnabled());
    EXPECT_FALSE(home->hintBar()->isHidden());
    EXPECT_TRUE(home->board()->isEditing());
    // Escape leaves arranging as Done does, from the Done button itself too.
    home->editButton()->setFocus();
    // The key event is built by hand and sent straight to the button, so it arrives even if the
    // window is not active. sendEvent returns only after it has been handled, which is why the
    // next check needs no wait.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(home->editButton(), &escape);
    EXPECT_FALSE(home->isEditing());
    home->setEditing(true);
    settle();

    // The first change on Home stores its own list; the panel's later changes leave it alone.
    home->addTile(T::timer);
    // A new tile goes to the end, so the expected list is the ten that Home was following plus the
    // timer. The whole list is stored, not just the addition.
    const QList<T> withTimer = HomeView::standardTiles() << T::timer;
    EXPECT_EQ(interface().preferences().homeTiles, withTimer);
    EXPECT_EQ(home->board()->shownTiles().back(), T::timer);
    EXPECT_FALSE(home->hiddenTiles().contains(T::timer));
    EXPECT_TRUE(home->resetButton()->isEnabled());
    // The panel is cut down to one tile. Before the first edit Home would have followed it; now it
    // must keep its eleven. value_or(false) makes both an absent result and a false one stop the
    // test here.
    ASSERT_TRUE(interface().setPanelTiles({T::keepAwake}).value_or(false));
    EXPECT_EQ(home->homeTiles(), withTimer);
}

TEST_F(HomeFixture, AnEmptyBoardSaysSoAndTheGalleryOffersEveryTileInOrder) {
    // A stored empty list is not the same as no stored list: the first means an empty board, the
    // second means Home follows the panel.
    ASSERT_TRUE(interface().setHomeTiles({}).value_or(false));
    build();
    EXPECT_FALSE(home->emptyText()->isHidden());
    EXPECT_EQ(home->emptyText()->text(), QStringLiteral("No controls yet. Add some below."));
    home->setEditing(true);
    EXPECT_FALSE(home->emptyText()->isHidden());
    ASSERT_NE(home->gallery(), nullptr);
    // With nothing on the board, the tiles on offer are the full list in allControlTiles() order.
    // The range is copied into a QList so that the comparison covers order as well as content.
    EXPECT_EQ(home->gallery()->hidden(), QList<T>(allControlTiles().begin(), allControlTiles().end()));

    // A gallery card adds its tile at the end.
    home->gallery()->cards()[2]->click();
    // Index 2 is the third card. As all tiles are on offer, that is the third entry of
    // allControlTiles(), so reordering that list changes the tile expected here.
    EXPECT_EQ(home->homeTiles(), QList<T>{T::sound});
    // Gives work posted by the click one turn of the event loop before the text and the gallery
    // are read.
    QTest::qWait(1);
    EXPECT_TRUE(home->emptyText()->isHidden());
    EXPECT_FALSE(home->gallery()->hidden().contains(T::sound));
}

TEST_F(HomeFixture, WithEveryTileOnHomeTheGalleryExplainsAndResetRestoresTheStandardTen) {
    // With the full list stored there is nothing left to offer, and the list also differs from the
    // standard ten, which is what makes Reset available below.
    ASSERT_TRUE(interface()
                    .setHomeTiles(QList<T>(allControlTiles().begin(), allControlTiles().end()))
                    .value_or(false));
    build();
    home->setEditing(true);
    // The gallery has this text only when it has no cards to show; otherwise the pointer is null.
    ASSERT_NE(home->gallery()->emptyText(), nullptr);
    EXPECT_EQ(home->gallery()->emptyText()->text(),
              QStringLiteral("Every control is already on Home. Remove one to see it here again."));
    EXPECT_TRUE(home->resetButton()->isEnabled());
    home->resetButton()->click();
    // Reset writes the standard ten as Home's own list rather than clearing the stored value, so
    // after a reset Home still does not go back to following the panel.
    EXPECT_EQ(interface().preferences().homeTiles, HomeView::standardTiles());
    EXPECT_FALSE(home->resetButton()->isEnabled());
    // "Done" only leaves arrange mode; every change was stored already.
    home->editButton()->click();
    EXPECT_FALSE(home->isEditing());
    EXPECT_TRUE(home->resetButton()->isHidden());
}

TEST_F(HomeFixture, TheBoardsEditsAndLinksMoveThisWindowOnly) {
    ASSERT_TRUE(interface().setHomeTiles({T::battery, T::windows}).value_or(false));
    build();
    // The tile's open button is used in browsing mode, before arranging starts, and takes the
    // window to that tool's page.
    home->board()->view(T::windows)->openButton()->click();
    EXPECT_EQ(router.destination(), D::windows);
    EXPECT_EQ(router.module(), std::optional(TalvornModule::windows));
    // Two routers are in play: the view was given the fixture's router, and the model has its own.
    // The link may move only the first, so the model's router must still be at home.
    EXPECT_EQ(app.model->router().destination(), D::home);

    home->setEditing(true);
    home->board()->removeButton(T::battery)->click();
    // Removing a tile is stored at once, without waiting for Done. Of the two tiles set above only
    // the windows tile remains.
    EXPECT_EQ(interface().preferences().homeTiles, QList<T>{T::windows});
    ASSERT_NE(home->menuBarLink(), nullptr);
    home->menuBarLink()->click();
    EXPECT_EQ(router.destination(), D::menuBar);
    // The earlier click left the windows module selected. The menu bar page belongs to no module,
    // so going there has to clear it as well as change the destination.
    EXPECT_EQ(router.module(), std::nullopt);
}

TEST_F(HomeFixture, TheInterfaceIssueShowsAsAWarningOnTop) {
    build();
    // The strip exists only while an issue is set, so it is asked for again at each step instead
    // of being kept in a variable.
    EXPECT_EQ(home->issueStrip(), nullptr);
    interface().setIssue(InterfaceSettings::unreadableMessage());
    ASSERT_NE(home->issueStrip(), nullptr);
    EXPECT_EQ(home->issueStrip()->tone(), DSStatusStrip::Tone::warning);
    EXPECT_EQ(home->issueStrip()->text(), InterfaceSettings::unreadableMessage());
    // Clearing the issue removes the strip at once; no turn of the event loop is needed between
    // the call and the check.
    interface().setIssue(std::nullopt);
    EXPECT_EQ(home->issueStrip(), nullptr);
}

TEST_F(HomeFixture, TheNowSectionListsEverythingUnderTALVORNsOwnCost) {
    build();
    auto* now = home->findChild<QWidget*>(QStringLiteral("homeNow"));
    ASSERT_TRUE(now);
    auto* list = static_cast<NowList*>(now->findChild<QWidget*>(QStringLiteral("homeNowList")));
    ASSERT_TRUE(list);
    // The full form: nothing runs, so the quiet card stands where the rows would.
    EXPECT_EQ(list->showsEmptyState(), list->effects().isEmpty());
    EXPECT_TRUE(now->findChild<QWidget*>(QStringLiteral("homeFootprint")));
    // Above the controls.
    const QWidget* controls = home->findChild<QWidget*>(QStringLiteral("homeControls"));
    ASSERT_TRUE(controls);
    home->show();
    settle();
    // Positions mean something only after the view has been shown and settled. Both are taken in
    // the content widget's coordinates, where a smaller y is higher up.
    EXPECT_LT(now->mapTo(home->widget(), QPoint()).y(), controls->mapTo(home->widget(), QPoint()).y());
}

// What the last end kept aside is said on top, where the window opens, not below every tile.
TEST_F(HomeFixture, WhatNeedsAttentionIsReadBeforeTheNowSectionAndTheTiles) {
    // Told before build(), so the sentence is already waiting when the view is made, as it is when
    // a window opens after a start.
    app.model->unsavedWork().tell(UnsavedWork::appliedSentence(QStringLiteral("settings changes"), 3));
    build();
    // Much lower than the usual 800 pixels, so a strip placed below the tiles would fall outside
    // the viewport and fail the last check.
    home->resize(900, 500);
    home->show();
    settle();
    auto* kept = home->findChild<DSStatusStrip*>(QStringLiteral("keptAside"));
    const QWidget* now = home->findChild<QWidget*>(QStringLiteral("homeNow"));
    ASSERT_TRUE(kept && now);
    const int top = kept->mapTo(home->widget(), QPoint()).y();
    EXPECT_LT(top, now->mapTo(home->widget(), QPoint()).y());
    // The view has not been scrolled, so content coordinates and viewport coordinates agree.
    // Adding the strip's height asks for the whole strip to be in sight, not just its top edge.
    EXPECT_LT(top + kept->height(), home->viewport()->height()) << "seen without scrolling";
}

TEST_F(HomeFixture, WithoutTileViewsNothingIsPlacedAndNothingStoredIsLost) {
    // Must come before build(), which passes the list to the view.
    tiles.clear();
    build();
    EXPECT_TRUE(home->board()->shownTiles().isEmpty());
    home->setEditing(true);
    // A tile without a view is neither placed nor offered, so it does not count as hidden although
    // the board does not show it.
    EXPECT_TRUE(home->hiddenTiles().isEmpty());
    // Leaving tiles off the board for want of a view must not be written back. If it were, Home
    // would hold an empty list of its own even after the views return.
    EXPECT_EQ(interface().preferences().homeTiles, std::nullopt);
}

// Tab through Home reaches the tiles' controls with a ring the user can see.
TEST_F(HomeFixture, KeyboardFocusOnATileIsRinged) {
    build();
    home->show();
    home->activateWindow();
    // QApplication::focusWidget() reports a widget only in the active window, so the Tab loop
    // below would have nothing to follow without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(home.get()));
    settle();
    auto* ring = home->findChild<FocusRingOverlay*>();
    ASSERT_NE(ring, nullptr);
    QWidget* ringed = nullptr;
    // The scroll area itself is no Tab stop: its ring would be cut at the window's edges.
    EXPECT_FALSE(home->focusPolicy() & Qt::TabFocus);
    // Forty presses are an upper bound that keeps the loop finite if no tile ever takes the focus;
    // it normally ends as soon as the ring has a target on the board.
    for (int press = 0; press < 40 && !ringed; ++press) {
        // Before the first press nothing may have the focus, so the key goes to the view itself;
        // after that it goes to whichever widget holds the focus, as real typing would.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : home.get(), Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), home.get()) << "press " << press;
        // The board itself is not its own ancestor, so only a control inside it counts. The ring
        // is read at that moment, while the focus is still there.
        if (QApplication::focusWidget() && home->board()->isAncestorOf(QApplication::focusWidget()))
            ringed = ring->target();
    }
    ASSERT_NE(ringed, nullptr) << "a tile's control took the focus and carries the ring";
    EXPECT_EQ(ringed, QApplication::focusWidget());
    EXPECT_TRUE(ring->isVisible());
    // The ring is drawn by an overlay in its parent's coordinates, so the control's centre is
    // mapped there before the two are compared.
    EXPECT_TRUE(ring->ringRect().contains(ringed->mapTo(ring->parentWidget(), ringed->rect().center())));
    home->ensureWidgetVisible(ringed);
    settle();
    testing::writeShot(*home, QStringLiteral("home-focused-tile"));
    // setFocus() works whatever the focus policy is, so the view can take the focus here although
    // Tab never stops on it. The ring must then let go of the tile.
    home->setFocus();
    settle();
    EXPECT_EQ(ring->target(), nullptr);
}

// The list of existing views and the list of tiles on Home are varied independently, because the
// sentences depend on both: a tile can be on Home and have no view to show.
TEST(HomeTextsTest, EachSentenceShowsOnlyInTheStateItDescribes) {
    const QList<T> every(allControlTiles().begin(), allControlTiles().end());
    const QString allOnHome =
        QStringLiteral("Every control is already on Home. Remove one to see it here again.");
    struct Case {
        const char* name;
        std::vector<T> views; // the tiles whose views exist
        QList<T> onHome;
        // Holds only when Home is empty and at least one view exists. With no views there is
        // nothing to add, so inviting the user to add some would be wrong.
        bool saysNoControlsYet;
        // Counts the tiles that have a view and are not on Home. Zero and -1 differ: zero is a
        // gallery that shows its sentence instead of cards.
        int offered;                // gallery cards; -1: no gallery at all
        bool galleryExplainsItself; // the gallery's sentence that every control is on Home
    };
    const std::vector<T> all(allControlTiles().begin(), allControlTiles().end());
    // There are 17 tiles, so the standard ten leave 7 to offer and an empty Home leaves all 17.
    // With no views and only ten on Home, no card can be made and "every control is already on
    // Home" would be untrue, so there is no gallery; with all 17 on Home the sentence is true and
    // the gallery stays.
    const Case cases[] = {
        {"the standard ten with every view", all, HomeView::standardTiles(), false, 7, false},
        {"an empty Home with every view", all, {}, true, 17, false},
        {"every tile on Home", all, every, false, 0, true},
        {"the standard ten while no view exists", {}, HomeView::standardTiles(), false, -1, false},
        {"an empty Home while no view exists", {}, {}, false, -1, false},
        {"every tile on Home while no view exists", {}, every, false, 0, true},
        {"an empty Home with one view", {T::keepAwake}, {}, true, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh model for each case, so the tiles stored by one row cannot leak into the next.
        testing::SceneTestModel app;
        NavigationRouter router;
        std::vector<ControlTileView::Row> rows;
        for (const ControlTileView::Row& row : everyTile()) {
            if (std::ranges::find(c.views, row.tile) != c.views.end())
                rows.push_back(row);
        }
        // Only the presence of a result is required here, so a setter that answers false is
        // accepted, unlike the value_or(false) checks above.
        ASSERT_TRUE(app.model->interfaceSettings().setHomeTiles(c.onHome).has_value());
        HomeView home(
            *app.model, router, app.model->interfaceSettings(), [](D) { return true; }, rows);
        EXPECT_EQ(!home.emptyText()->isHidden(), c.saysNoControlsYet) << "browsing";
        home.setEditing(true);
        // The sentence has to be the same in both modes, so it is checked again after switching.
        EXPECT_EQ(!home.emptyText()->isHidden(), c.saysNoControlsYet) << "arranging";
        ASSERT_NE(home.menuBarLink(), nullptr);
        if (c.offered < 0) {
            EXPECT_EQ(home.gallery(), nullptr);
            // There is no gallery to question in these rows, so the remaining checks would
            // dereference null.
            continue;
        }
        ASSERT_NE(home.gallery(), nullptr);
        EXPECT_EQ(home.gallery()->cards().size(), c.offered);
        EXPECT_EQ(home.gallery()->emptyText() != nullptr, c.galleryExplainsItself);
        if (home.gallery()->emptyText()) {
            EXPECT_EQ(home.gallery()->emptyText()->text(), allOnHome);
        }
    }
}

// The defaults describe a module with its permission granted and running normally, so a caller
// names only what is wrong with it.
ModuleState stateOf(TalvornModule module, bool on,
                    ModulePermissionState permission = ModulePermissionState::granted,
                    ModuleRuntimeState runtime = ModuleRuntimeState::ready) {
    ModuleState state;
    state.module = module;
    state.isEnabled = on;
    state.permission = permission;
    state.runtime = runtime;
    return state;
}

TEST(HomeAttentionTest, ProblemsCountOnlyForModulesThatAreOn) {
    using M = TalvornModule;
    using P = ModulePermissionState;
    // Three things must hold together: the module is on, it is one that handles windows, and its
    // permission is required or denied. The battery line fails only the second, and the first line
    // only the first.
    EXPECT_FALSE(HomeAttention::windowModulesNeedPermission({stateOf(M::switcher, false, P::required)}));
    EXPECT_TRUE(HomeAttention::windowModulesNeedPermission({stateOf(M::switcher, true, P::required)}));
    EXPECT_TRUE(HomeAttention::windowModulesNeedPermission({stateOf(M::windows, true, P::denied)}));
    EXPECT_FALSE(HomeAttention::windowModulesNeedPermission({stateOf(M::battery, true, P::required)}));

    // Each kind of refused key counts only while its own module is on: arrangements for windows,
    // the switcher's actions for switcher, and the last map for awake. The same conflict is
    // therefore passed twice, with the module off and on.
    const QMap<WindowArrangement, GlobalHotKeyRegistrationState> conflict{
        {WindowArrangement::leftHalf, GlobalHotKeyRegistrationState::conflict}};
    const QSet<QString> currentApp{QStringLiteral("currentApp")};
    EXPECT_FALSE(HomeAttention::shortcutsNeedReview({stateOf(M::windows, false)}, conflict, {}));
    EXPECT_TRUE(HomeAttention::shortcutsNeedReview({stateOf(M::windows, true)}, conflict, {}));
    EXPECT_FALSE(HomeAttention::shortcutsNeedReview({stateOf(M::switcher, false)}, {}, currentApp));
    EXPECT_TRUE(HomeAttention::shortcutsNeedReview({stateOf(M::switcher, true)}, {}, currentApp));
    EXPECT_FALSE(
        HomeAttention::shortcutsNeedReview({stateOf(M::switcher, true), stateOf(M::windows, true)}, {}, {}));
    const QMap<QString, GlobalHotKeyRegistrationState> awakeConflict{
        {QStringLiteral("toggle"), GlobalHotKeyRegistrationState::conflict}};
    EXPECT_TRUE(HomeAttention::shortcutsNeedReview({stateOf(M::awake, true)}, {}, {}, awakeConflict));
    EXPECT_FALSE(HomeAttention::shortcutsNeedReview({stateOf(M::awake, false)}, {}, {}, awakeConflict));
    // Being listed in the map is not a problem in itself; an entry whose state is active was
    // registered and needs no review.
    EXPECT_FALSE(HomeAttention::shortcutsNeedReview(
        {stateOf(M::awake, true)}, {}, {},
        {{QStringLiteral("toggle"), GlobalHotKeyRegistrationState::active}}));

    // Three modules failed but awake is off, so two are left, in the order they were passed in.
    const QList<ModuleState> failing =
        HomeAttention::failingModules({stateOf(M::battery, true, P::granted, ModuleRuntimeState::failed),
                                       stateOf(M::awake, false, P::granted, ModuleRuntimeState::failed),
                                       stateOf(M::clipboard, true, P::granted, ModuleRuntimeState::failed)});
    ASSERT_EQ(failing.size(), 2);
    EXPECT_EQ(failing[0].module, M::battery);
    EXPECT_EQ(failing[1].module, M::clipboard);

    // The strip names the reason the module's controller gave, and its title only once; where the
    // system refused, what to start or install.
    ModuleState awake = stateOf(M::awake, true, P::granted, ModuleRuntimeState::failed);
    ModuleState clipboard = stateOf(M::clipboard, true, P::granted, ModuleRuntimeState::failed);
    const QString logind = HomeAttention::failureHint(M::awake, QStringLiteral("no answer from logind"));
    // The expected text below is built from this same hint, so a wrong hint would match itself
    // there. Its essential words, the two services, are checked on their own here.
    ASSERT_TRUE(logind.contains(QStringLiteral("systemd-logind")) && logind.contains(QStringLiteral("elogind")));
    struct Case {
        ModuleState state;
        QString failure;
        QString shown;
    };
    // One row per way the text is made: no reason gives a stock sentence; a reason that lacks the
    // title gets "Clipboard: " in front; a reason that already begins with "Keep Awake" is left as
    // it is; and one that mentions logind also gets the hint after a space.
    const Case cases[] = {
        {awake, {}, QStringLiteral("Keep Awake stopped without saying why. Choose Try Again, or open it to see its state.")},
        {clipboard, QStringLiteral("The history could not be read."),
         QStringLiteral("Clipboard: The history could not be read.")},
        {awake, QStringLiteral("Keep Awake could not start the new session. Up to 32 sessions can run at once."),
         QStringLiteral("Keep Awake could not start the new session. Up to 32 sessions can run at once.")},
        {awake, QStringLiteral("Keep Awake could not start the new session. The system did not let TALVORN keep the "
                               "computer awake (no answer from logind). Try again."),
         QStringLiteral("Keep Awake could not start the new session. The system did not let TALVORN keep the "
                        "computer awake (no answer from logind). Try again. ") + logind},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HomeAttention::failureText(c.state, c.failure), c.shown);
    // The hint depends on the module as well as on the words: the same failure text from the
    // clipboard gets none.
    EXPECT_TRUE(HomeAttention::failureHint(M::clipboard, QStringLiteral("no answer from logind")).isEmpty());
}

TEST(HomeAttentionTest, ShowsOneStripPerProblemWithItsWayOut) {
    testing::SceneTestModel app;
    NavigationRouter router;
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    // Battery's page is reported as unavailable, which decides whether its strip offers Open. The
    // host owns this widget once the layout takes it, and the host is destroyed before the model
    // and router declared above it.
    auto* attention = new HomeAttention(*app.model, router, [](D page) { return page != D::battery; });
    layout->addWidget(attention);
    host.resize(700, 300);
    host.show();
    EXPECT_FALSE(attention->hasProblems());
    EXPECT_TRUE(attention->isHidden());

    app.model->setModuleEnabled(TalvornModule::windows, true);
    app.model->setWindowPermission(ModulePermissionState::required);
    app.model->setModuleEnabled(TalvornModule::battery, true);
    app.model->setModuleRuntime(ModuleRuntimeState::failed, TalvornModule::battery);
    app.model->setModuleEnabled(TalvornModule::clipboard, true);
    // The clipboard has to be settled before the failure is set on it in the next step, so keep
    // the two in this order.
    ASSERT_TRUE(app.clipboardSettled());
    app.model->setModuleRuntime(ModuleRuntimeState::failed, TalvornModule::clipboard);
    QTest::qWait(1);
    testing::writeShot(host, QStringLiteral("home-attention"));
    EXPECT_FALSE(attention->isHidden());
    // The permission strip comes first, followed by one strip for each failed module. The size is
    // asserted because the checks below index into the list.
    ASSERT_EQ(attention->strips().size(), 3);
    EXPECT_EQ(attention->strips()[0]->text(), QStringLiteral("Window controls need an X11 session with an EWMH window manager."));
    EXPECT_EQ(attention->strips()[1]->text(),
              QStringLiteral("Battery stopped without saying why. Choose Try Again, or open it to see its state."));
    EXPECT_EQ(attention->strips()[1]->tone(), DSStatusStrip::Tone::critical);
    EXPECT_EQ(attention->strips()[2]->text(),
              QStringLiteral("Clipboard stopped without saying why. Choose Try Again, or open it to see its state."));

    // This strip offers a single way out, so its action is the button itself.
    auto* review = dynamic_cast<KitBorderedButton*>(attention->strips()[0]->action());
    ASSERT_NE(review, nullptr);
    EXPECT_EQ(review->text(), QStringLiteral("Review"));
    review->click();
    EXPECT_EQ(router.destination(), D::windows);
    EXPECT_EQ(router.module(), std::optional(TalvornModule::windows));
    // A failure strip can offer several buttons, so its action is a container and the button is
    // looked up by its text. Null means that the strip does not offer it, which is itself checked
    // below.
    const auto buttonOf = [](DSStatusStrip* strip, const QString& title) -> KitBorderedButton* {
        for (KitBorderedButton* button : strip->action()->findChildren<KitBorderedButton*>()) {
            if (button->text() == title)
                return button;
        }
        return nullptr;
    };
    ASSERT_NE(buttonOf(attention->strips()[2], QStringLiteral("Open")), nullptr);
    buttonOf(attention->strips()[2], QStringLiteral("Open"))->click();
    EXPECT_EQ(router.destination(), D::clipboard);
    EXPECT_EQ(router.module(), std::optional(TalvornModule::clipboard));
    // Battery's page has not landed, but it can be tried again from here.
    ASSERT_NE(buttonOf(attention->strips()[1], QStringLiteral("Try Again")), nullptr);
    // The page predicate refused battery, so no Open button may lead there, while Try Again does
    // not depend on a page.
    EXPECT_EQ(buttonOf(attention->strips()[1], QStringLiteral("Open")), nullptr);
}

TEST(HomeAttentionTest, TryAgainStartsTheFailedModuleAfresh) {
    testing::SceneTestModel app;
    NavigationRouter router;
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    auto* attention = new HomeAttention(*app.model, router, [](D) { return true; });
    layout->addWidget(attention);
    host.show();
    app.model->setModuleEnabled(TalvornModule::battery, true);
    // The strips follow the model directly: the count is right as soon as this call returns,
    // without a wait.
    app.model->setModuleRuntime(ModuleRuntimeState::failed, TalvornModule::battery, QStringLiteral("Battery failed."));
    ASSERT_EQ(attention->strips().size(), 1);
    auto* retry = attention->strips()[0]->action()->findChild<KitBorderedButton*>(QStringLiteral("tryAgain"));
    ASSERT_NE(retry, nullptr);
    // A successful retry takes the strip away together with its buttons, so retry must not be used
    // after this click.
    retry->click();
    // The restart switched the module off and on: its run state is the one it starts in, not the failure.
    ASSERT_TRUE(QTest::qWaitFor([&] { return attention->strips().isEmpty(); }, 3000));
    // The module has to end up on: a restart that only switched it off would also have emptied the
    // strips.
    EXPECT_TRUE(app.model->moduleState(TalvornModule::battery)->isEnabled);
    EXPECT_NE(app.model->moduleState(TalvornModule::battery)->runtime, ModuleRuntimeState::failed);
    // The reason is cleared along with the state, so an old sentence cannot turn up at the next
    // failure.
    EXPECT_TRUE(app.model->moduleFailure(TalvornModule::battery).isEmpty());
}

// Notes the disk refused are listed with the other stores' failures until they are saved; Try Again
// writes them once there is room, and Open leads to the notes.
TEST(HomeAttentionTest, NotesTheDiskRefusedAreListedUntilTryAgainSavesThem) {
    testing::SceneTestModel app;
    NavigationRouter router;
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    auto* attention = new HomeAttention(*app.model, router, [](D) { return true; });
    layout->addWidget(attention);
    host.show();
    EXPECT_FALSE(attention->hasProblems());
    NotesController& notes = app.model->notes();

    // Writes in the notes folder fail as on a full disk until lift() is called. It is in place
    // before the note is added, so that the very first save meets it.
    testing::StoreFaultScope full(testing::StoreFault::fullDisk, notes.folder(), notes.folder() + QStringLiteral("/x.md"));
    // False means only that the note was not written. It is kept waiting, which is what lets Try
    // Again save it later without the text being typed again.
    EXPECT_FALSE(notes.addNote(QStringLiteral("Call the plumber")));
    ASSERT_EQ(attention->strips().size(), 1);
    DSStatusStrip* strip = attention->strips()[0];
    EXPECT_EQ(strip->objectName(), QStringLiteral("notesUnsaved"));
    EXPECT_EQ(strip->tone(), DSStatusStrip::Tone::critical);
    // Only the beginning is compared; what follows the colon is left open, so the check does not
    // depend on how the failure is worded.
    EXPECT_TRUE(strip->text().startsWith(QStringLiteral("Your latest note edits are not saved yet: TALVORN could not write in %1: ").arg(notes.folder()))) << strip->text().toStdString();
    const auto buttons = strip->action()->findChildren<KitBorderedButton*>();
    EXPECT_TRUE(std::any_of(buttons.cbegin(), buttons.cend(),
                            [](const KitBorderedButton* b) { return b->text() == QStringLiteral("Open"); }));

    // The fault has to be lifted before the click, or the retry would fail in the same way and the
    // strip would stay.
    full.lift();
    auto* retry = strip->action()->findChild<KitBorderedButton*>(QStringLiteral("notesSaveRetry"));
    ASSERT_NE(retry, nullptr);
    retry->click();
    ASSERT_TRUE(testing::waitUntil([&] { return attention->strips().isEmpty(); }, 3000)) << "the strip stayed after the save";
    EXPECT_TRUE(notes.waitingNotes().isEmpty());
    // An empty waiting list alone could also mean that the note was dropped, so the note must be
    // found in the list as well.
    EXPECT_FALSE(notes.notes().isEmpty());
}

TEST(HomeAttentionTest, ReviewShortcutsOpensTheSettingsWindowOnItsShortcutsTab) {
    testing::SceneTestModel app;
    // With the module on and its permission granted, the shared key is the only problem left,
    // which is why exactly one strip is expected below.
    app.model->setModuleEnabled(TalvornModule::windows, true);
    app.model->setWindowPermission(ModulePermissionState::granted);
    // Two arrangements on one key: neither can be registered.
    const KeyboardShortcut shared = defaultWindowShortcuts().value(WindowArrangement::leftHalf);
    ASSERT_TRUE(app.model->setWindowShortcut(WindowArrangement::rightHalf, shared));
    settle();
    ASSERT_EQ(app.model->windowShortcutState(WindowArrangement::rightHalf),
              GlobalHotKeyRegistrationState::conflict);

    // The settings window was last left on another tab.
    app.model->setSettingsTab(SettingsTab::privacy);
    MainWindowView window(*app.model);
    // Records the tab at the moment the settings window is asked to open, so the test fails if the
    // tab is changed only after the call.
    QList<SettingsTab> openedAt;
    window.setActions({.openWindow = {},
                       .openShortcutSettings = [&] { openedAt << app.model->settingsTab(); },
                       .openWelcome = {}});
    auto* attention = window.findChild<HomeAttention*>();
    ASSERT_NE(attention, nullptr);
    ASSERT_EQ(attention->strips().size(), 1);
    // Two arrangements are refused, but only the first is written out: it is named with its keys,
    // the second is counted as "1 other shortcut", and the reason then names what it clashes with.
    EXPECT_EQ(attention->strips()[0]->text(),
              QStringLiteral("Ctrl+Alt+Super+← (Left Half) and 1 other shortcut couldn't be registered: Right Half "
                             "uses the same keys. Choose other keys for one of them."));
    auto* review = dynamic_cast<KitBorderedButton*>(attention->strips()[0]->action());
    ASSERT_NE(review, nullptr);
    EXPECT_EQ(review->text(), QStringLiteral("Review Shortcuts"));
    review->click();
    EXPECT_EQ(openedAt, QList<SettingsTab>{SettingsTab::shortcuts});
}

// The window switcher's keys are chosen on its sheet of the Windows page and Keep Awake's in its
// options, neither of which the shortcuts tab lists: where only such keys are held elsewhere (openbox
// binds Alt+Tab), Review Shortcuts opens the place where they are chosen.
TEST(HomeAttentionTest, ReviewShortcutsOpensWhereTheRefusedKeysAreChosen) {
    // The control and option modifiers appear as Ctrl+Alt in the sentence expected for this key
    // below.
    const KeyboardShortcut toggle{40, QStringLiteral("K"),
                                  ShortcutModifiers(platform::HotKeyCombination::control | platform::HotKeyCombination::option)};
    // The two ways of arriving differ: the switcher asks for a sheet on its page, Keep Awake for a
    // section to scroll to. An empty list or nullopt marks the way that a row does not use.
    const struct {
        const char* name;
        TalvornModule module;
        QString sentence;
        TalvornDestination page;
        QStringList sheets;
        std::optional<PageSection> section;
    } cases[] = {
        {"switcher", TalvornModule::switcher, QStringLiteral("Alt+Tab (Window Switcher) couldn't be registered"),
         D::windows, {QStringLiteral("switcherOptions")}, std::nullopt},
        {"keep awake", TalvornModule::awake, QStringLiteral("Ctrl+Alt+K (Keep Awake: Toggle) couldn't be registered"),
         D::keepAwake, {}, PageSection::awakeOptions},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // A plain pointer to a fake that the platform will own; it is filled while the model is
        // constructed and is valid only as long as that model lives.
        platform::FakeHotKeys* hotKeys = nullptr;
        // The module is already enabled in the saved settings, so the model starts with it instead
        // of having it switched on later only.
        const QVariantMap saved{{QStringLiteral("talvorn.enabledModules"), QVariantList{moduleCode(row.module)}}};
        testing::SceneTestModel app(std::nullopt, saved, [&hotKeys](platform::Platform& platform) {
            auto keys = std::make_unique<platform::FakeHotKeys>();
            // The address has to be taken before the move, which leaves keys empty.
            hotKeys = keys.get();
            platform.hotKeys = std::move(keys);
            testing::addStatisticsPower(platform);
        });
        // Both keys are marked as taken before any module registers one, since a refusal happens
        // at registration. Marking both in each row does no harm: only the row's own key is named
        // in the sentence.
        hotKeys->markTaken(platform::HotKeyCombination{48, platform::HotKeyCombination::option});
        hotKeys->markTaken(platform::HotKeyCombination{toggle.keyCode, quint32(toggle.modifiers.rawValue)});
        app.model->setWindowPermission(ModulePermissionState::granted);
        app.model->setModuleEnabled(row.module, true);
        app.model->switchOnModules();
        // The switcher registers its own default key when it starts, whereas Keep Awake is given
        // its toggle key here, which is then refused.
        if (row.module == TalvornModule::switcher) {
            app.model->startSwitcher();
        } else {
            ASSERT_NE(app.model->keepAwakeController(), nullptr);
            app.model->keepAwakeController()->setShortcut(KeepAwakeController::ShortcutSlot::toggle, toggle);
        }
        settle();

        MainWindowView window(*app.model);
        int settingsOpened = 0;
        window.setActions({.openWindow = {}, .openShortcutSettings = [&] { ++settingsOpened; }, .openWelcome = {}});
        auto* attention = window.findChild<HomeAttention*>();
        ASSERT_NE(attention, nullptr);
        // Found by object name instead of position, so other strips on Home do not disturb the
        // test.
        const auto strip = std::find_if(attention->strips().cbegin(), attention->strips().cend(), [](DSStatusStrip* s) {
            return s->objectName() == QStringLiteral("shortcutsRefused");
        });
        ASSERT_NE(strip, attention->strips().cend());
        EXPECT_TRUE((*strip)->text().startsWith(row.sentence)) << (*strip)->text().toStdString();
        auto* review = dynamic_cast<KitBorderedButton*>((*strip)->action());
        ASSERT_NE(review, nullptr);
        NavigationRouter& router = app.model->router();
        QStringList sheets;
        QList<PageSection> sections;
        // Connected before the click, because requests are consumed by the page and could be gone
        // by the time the click returns.
        QObject::connect(&router, &Navigation::requestedSheetChanged, &window, [&] {
            // The signal also fires when the request is cleared, so only a value that is set gets
            // recorded.
            if (router.requestedSheet())
                sheets << *router.requestedSheet();
        });
        // The page scrolls to the section asked for and then lets it go: what was asked is recorded.
        QObject::connect(&router, &Navigation::sectionChanged, &window, [&] {
            if (router.section())
                sections << *router.section();
        });
        review->click();
        EXPECT_EQ(settingsOpened, 0) << "the shortcuts tab does not list these keys";
        EXPECT_EQ(router.destination(), row.page);
        EXPECT_EQ(sheets, row.sheets);
        // Only asks that the section was among those requested; the switcher row names none and
        // skips the check.
        if (row.section) {
            EXPECT_TRUE(sections.contains(*row.section));
        }
    }
}


// On a Wayland session (TALVORN's windows on XWayland) Home says once which tools need an X11 session;
// in an X11 session it says nothing of it.
TEST_F(HomeFixture, AWaylandSessionIsToldOnceWhichToolsNeedX11) {
    build();
    EXPECT_EQ(home->waylandNote(), nullptr) << "an X11 session has nothing to say";

    // Both an X11 session and no display session at all give no note; only Wayland does.
    EXPECT_EQ(HomeView::sessionNote(platform::DisplaySession::Kind::x11), std::nullopt);
    EXPECT_EQ(HomeView::sessionNote(platform::DisplaySession::Kind::none), std::nullopt);
    const std::optional<QString> note = HomeView::sessionNote(platform::DisplaySession::Kind::wayland);
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->contains(QStringLiteral("the Window Switcher"))) << note->toStdString();
    // Passing no note must leave the strip out, rather than show an empty one.
    home->setSessionNote(HomeView::sessionNote(platform::DisplaySession::Kind::x11));
    EXPECT_EQ(home->waylandNote(), nullptr);

    home->setSessionNote(note);
    home->show();
    settle();
    ASSERT_NE(home->waylandNote(), nullptr);
    EXPECT_TRUE(home->waylandNote()->isVisible());
    EXPECT_EQ(home->waylandNote()->text(), *note);
    testing::writeShot(*home, QStringLiteral("home-wayland-note"));
    auto* seen = home->waylandNote()->findChild<QAbstractButton*>(QStringLiteral("waylandNoteSeen"));
    ASSERT_NE(seen, nullptr);
    seen->click();
    EXPECT_EQ(home->waylandNote(), nullptr);
    // The dismissal is written to the settings at once, which is what the second build below
    // depends on.
    EXPECT_EQ(app.model->settingsStore().defaults()->boolean(HomeView::waylandNoteSeenKey), true);

    // A second view on the same model stands for the next start. It is given the same note again,
    // but finds the stored key and stays quiet.
    build();
    home->setSessionNote(note);
    EXPECT_EQ(home->waylandNote(), nullptr) << "said once, not at every start";
}

TEST_F(HomeFixture, WithoutATrayHomeSaysWhereTheQuickControlsAreUntilATrayShowsTheItem) {
    build();
    home->show();
    // Looked up at each use, so the checks always read the widget that Home has at that moment.
    const auto note = [this] { return home->findChild<HomeTrayNote*>(QStringLiteral("homeTrayNote")); };
    ASSERT_NE(note(), nullptr);
    // The note widget is there from the start and is only shown or hidden, so the checks ask for
    // visibility and not for null.
    EXPECT_FALSE(note()->isVisible()) << "before anything looked for a tray, it is taken to be there";

    SceneBridge bridge;
    platform::FakeStatusItems items;
    // Set before the controller is made, so that it finds no tray from its first look. The bridge
    // and the items are declared before the controller because it uses both and has to be
    // destroyed first.
    items.setTrayPresent(false);
    auto controller = std::make_unique<StatusItemController>(*app.model, bridge, &items, nullptr);
    EXPECT_FALSE(note()->isVisible()) << "no word while the tray may still take the item";
    // The note comes only after the settling time has passed without the item being shown. The
    // wait ends as soon as it appears; ten times that span is just the limit for a slow machine.
    ASSERT_TRUE(testing::waitUntil([&] { return note()->isVisible(); }, 10 * StatusItemController::presenceSettle))
        << "the note did not come once the tray had time to show the item";
    EXPECT_EQ(note()->strip()->text(), HomeTrayNote::text());
    EXPECT_TRUE(HomeTrayNote::text().contains(QStringLiteral("File › Quick Controls")));
    // This answer is shared through one instance, so Home and other readers cannot disagree about
    // the tray.
    EXPECT_FALSE(TrayPresence::instance().shown()) << "the tour reads the same answer";
    testing::writeShot(*home, QStringLiteral("home-no-tray"));

    platform::FakeStatusItem& item = *items.items().constFirst();
    item.setShown(true);
    EXPECT_FALSE(note()->isVisible()) << "a tray that appears takes the note away at once";
    item.setShown(false);
    EXPECT_TRUE(note()->isVisible()) << "a tray that goes brings it back";
    // Destroying the controller withdraws its answer and puts the shared state back to its
    // default, so nothing from here reaches later tests. The item reference above is not used
    // after this.
    controller.reset();
    EXPECT_FALSE(note()->isVisible()) << "with nothing looking for a tray, it is taken to be there";

    // A desktop with a tray never sees the note, not even while the item is being shown.
    items.setTrayPresent(true);
    controller = std::make_unique<StatusItemController>(*app.model, bridge, &items, nullptr);
    // Twice the settling time, so a note that was going to appear would have done so before the
    // check.
    QTest::qWait(2 * StatusItemController::presenceSettle);
    EXPECT_FALSE(note()->isVisible());
}

} // namespace
} // namespace talvorn
