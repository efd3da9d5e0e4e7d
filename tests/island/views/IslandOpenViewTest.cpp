/*
 * Exercises the open island: how its children wrap, its battery pill, its header, its keyboard
 * focus and its layout editor. A fixture hands the view callbacks that log into one list and write
 * the change into a shared state. The tab and editing callbacks then push that state back with
 * setState, so a click goes from the view through a callback to the state and back into the view
 * within the same call. State and options given before make() reach the view as it is built; later
 * state changes need another setState.
 */
#include "TALVORN/island/views/IslandBatteryPill.h"
#include "TALVORN/island/views/IslandEditChip.h"
#include "TALVORN/island/views/IslandEditView.h"
#include "TALVORN/island/views/IslandFlow.h"
#include "TALVORN/island/views/IslandHeaderButton.h"
#include "TALVORN/island/views/IslandOpenView.h"
#include "TALVORN/island/views/IslandShape.h"
#include "TALVORN/island/views/IslandTabButton.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QSet>
#include <QTest>
#include <QPainter>
#include <algorithm>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using Tab = IslandTab;

// The open island's content on the island's black, as the island window shows it.
void shoot(QWidget& content, const QString& name) {
    // A local widget that becomes the parent of content for the length of the shot, while content
    // still belongs to the caller.
    QWidget island;
    island.resize(content.size());
    island.setAutoFillBackground(true);
    QPalette palette = island.palette();
    palette.setColor(QPalette::Window, Qt::black);
    island.setPalette(palette);
    // Changing the parent hides a widget, so show() has to come after this.
    content.setParent(&island);
    content.move(0, 0);
    content.show();
    island.show();
    testing::writeShot(island, name);
    // Qt deletes a widget's children with it. Without this, the island going out of scope would
    // also delete content, which the fixture still holds in a unique_ptr.
    content.setParent(nullptr);
}

// The limit is 100 with gaps of 5. The first two children take 40 + 5 + 50 = 95, so the third
// starts a row at 22 + 5 = 27. The 20 high child sits at y = (22 - 20) / 2 = 1 in its 22 high row.
// Later rows start at 27 + 18 + 5 = 50 and 50 + 20 + 5 = 75, which ends the whole at 95. The
// reported width stays at the limit of 100 although one child is 200 wide.
TEST(IslandFlow, WrapsWhatDoesNotFitAndCentresEachChildInItsRow) {
    const QList<QSizeF> sizes{{40, 20}, {50, 22}, {30, 18}, {200, 20}, {20, 20}};
    const IslandFlow::Arrangement wrapped = IslandFlow::arrange(sizes, 100.0, 5);
    EXPECT_EQ(wrapped.frames[0], QRectF(0, 1, 40, 20));
    EXPECT_EQ(wrapped.frames[1], QRectF(45, 0, 50, 22));
    EXPECT_EQ(wrapped.frames[2], QRectF(0, 27, 30, 18)) << "40 + 5 + 50 + 5 + 30 is past 100";
    EXPECT_EQ(wrapped.frames[3], QRectF(0, 50, 200, 20)) << "a child wider than the row has one of its own";
    EXPECT_EQ(wrapped.frames[4], QRectF(0, 75, 20, 20));
    EXPECT_EQ(wrapped.size, QSizeF(100, 95));
    // Without a limit the widths add up to 340, and four gaps of 5 make 360; the height is that of
    // the tallest child.
    const IslandFlow::Arrangement unlimited = IslandFlow::arrange(sizes, std::nullopt, 5);
    EXPECT_EQ(unlimited.size, QSizeF(360, 22)) << "without a width it is one row as wide as its children";
    EXPECT_EQ(IslandFlow::arrange({}, std::nullopt, 5).size, QSizeF(0, 0));
}

TEST(IslandBatteryPill, ShowsThePercentageRedWhenLowOnBatteryAndTheTimeLeftAsTooltip) {
    struct Case {
        std::optional<int> percentage;
        bool present;
        bool external;
        std::optional<QString> text;
        bool low;
        bool bolt;
    };
    // Low begins at 20 and no longer holds at 21. External power turns it off even at 5 and shows
    // the bolt instead. With no battery present, or no percentage known, there is no text and the
    // pill hides.
    for (const Case& each : {Case{20, true, false, QStringLiteral("20%"), true, false},
                             Case{21, true, false, QStringLiteral("21%"), false, false},
                             Case{5, true, true, QStringLiteral("5%"), false, true},
                             Case{80, false, false, std::nullopt, false, false},
                             Case{std::nullopt, true, false, std::nullopt, false, false}}) {
        IslandBatteryPill pill;
        BatterySnapshot snapshot;
        snapshot.percentage = each.percentage;
        snapshot.isPresent = each.present;
        snapshot.isExternalPower = each.external;
        pill.setSnapshot(snapshot);
        EXPECT_EQ(pill.text(), each.text);
        EXPECT_EQ(pill.isHidden(), !each.text.has_value());
        // Low and bolt are compared just for a pill that has text; a hidden one has neither to
        // show.
        if (each.text) {
            EXPECT_EQ(pill.isLow(), each.low) << each.text->toStdString();
            EXPECT_EQ(pill.showsBolt(), each.bolt) << each.text->toStdString();
        }
    }
    // 125 minutes split into 2 hours of 60 and 5 left over; an unknown time falls back to the
    // plain name.
    EXPECT_EQ(IslandBatteryPill::tooltipFor(125), QStringLiteral("2 h 5 min left"));
    EXPECT_EQ(IslandBatteryPill::tooltipFor(std::nullopt), QStringLiteral("Battery"));
}

// Shared ground for the view tests. The callbacks capture this, so a test can change options or
// answer between clicks and the next call sees the new value.
struct OpenViewTest : ::testing::Test {
    QStringList calls;
    // Stays empty until a layout is handed to saveLayout, so an empty value proves that nothing
    // was written.
    std::optional<NotchLayoutDraft::Saved> saved;
    IslandLayoutSaving answer;
    IslandNotchOptions options;
    std::unique_ptr<IslandOpenView> view;

    IslandViewServices services() {
        IslandViewServices made;
        made.notchOptions = [this] { return options; };
        // Keeps the layout even when the answer is a refusal, which lets a test look at what was
        // offered.
        made.saveLayout = [this](const NotchLayoutDraft::Saved& layout) {
            saved = layout;
            calls << QStringLiteral("save");
            return answer;
        };
        made.openMainWindow = [this](TalvornDestination destination) {
            calls << QStringLiteral("window %1").arg(int(destination));
        };
        // Charging is set while external power is left alone, so the bolt expected in the header
        // comes from charging.
        made.battery = [] {
            BatterySnapshot snapshot;
            snapshot.percentage = 64;
            snapshot.isPresent = true;
            snapshot.isCharging = true;
            return std::optional(snapshot);
        };
        return made;
    }
    IslandOpenView::State state;

    // Builds the view from the present state. The tab and editing callbacks go through the view
    // pointer, so they can run only once the assignment below is done; setState therefore comes
    // after it.
    void make() {
        IslandOpenView::Actions actions;
        // Runs inside the button's click, so the header is rebuilt before click() returns and a
        // test can look at the result on its next line.
        actions.setTab = [this](Tab tab) {
            calls << QStringLiteral("tab %1").arg(islandTabName(tab));
            state.tab = tab;
            view->setState(state);
        };
        actions.setEditing = [this](bool editing) {
            calls << QStringLiteral("editing %1").arg(editing);
            state.editing = editing;
            view->setState(state);
        };
        actions.close = [this] { calls << QStringLiteral("close"); };
        // Heights land in the same list as the other calls, which is why the tests filter it or
        // look at its tail rather than compare it whole.
        actions.reportHeight = [this](double height) { calls << QStringLiteral("height %1").arg(height); };
        view = std::make_unique<IslandOpenView>(services(), std::move(actions));
        view->resize(600, 320);
        view->setState(state);
    }
};

TEST_F(OpenViewTest, HeaderColumnsLeaveTheNotchClearAndNeverGoBelowTheirLeast) {
    // The numbers fit half of what a notch leaves of 544: (544 - 190) / 2 = 177 and 544 / 2 = 272.
    // A notch of 400 would leave 72, so the least width of 92 takes over.
    for (const auto& [notch, column] : {std::pair{190.0, 177.0}, std::pair{400.0, 92.0}, std::pair{0.0, 272.0}})
        EXPECT_DOUBLE_EQ(IslandOpenView::headerColumnWidth(notch), column) << notch;
}

TEST_F(OpenViewTest, TabButtonsShowTitlesOnlyBelowFiveAndTheShelfsCountWhenNotSelected) {
    // Calendar and mirror are the optional pages; with both on there are five tabs, the count at
    // which titles go away.
    state.behavior.calendar = true;
    state.behavior.mirror = true;
    state.shelfItems = 3;
    make();
    ASSERT_EQ(view->tabButtons().size(), 5);
    for (IslandTabButton* button : view->tabButtons())
        EXPECT_FALSE(button->look().title) << "all five: symbols only";
    EXPECT_EQ(view->tabButtons()[1]->badgeText(), QStringLiteral("3"));
    // The click selects the shelf through the setTab callback, so the buttons have to be fetched
    // again for the badge check below.
    view->tabButtons()[1]->click();
    EXPECT_EQ(calls.filter(QStringLiteral("tab")), QStringList{QStringLiteral("tab shelf")});
    EXPECT_EQ(view->tabButtons()[1]->badgeText(), std::nullopt) << "a selected shelf shows no count";

    // Without the mirror four tabs remain, few enough for the selected one to carry its title. The
    // earlier click left the shelf selected, so the tab is set back to Now.
    state.behavior.mirror = false;
    state.tab = Tab::now;
    view->setState(state);
    ASSERT_EQ(view->tabButtons().size(), 4);
    EXPECT_EQ(view->tabButtons()[0]->look().title, QStringLiteral("Now"));
    EXPECT_FALSE(view->tabButtons()[2]->look().title) << "only the selected one";
    EXPECT_EQ(view->batteryPill()->text(), QStringLiteral("64%"));
    EXPECT_TRUE(view->batteryPill()->showsBolt());
    // The fixture gives no tab content, which leaves the page empty and the padding as the whole
    // height.
    EXPECT_DOUBLE_EQ(view->reportedHeight(), IslandOpenView::contentTop + IslandOpenView::contentBottom)
        << "a page without content reports its padding alone";
    shoot(*view, QStringLiteral("island-open-now"));
    state.tab = Tab::calendar;
    view->setState(state);
    shoot(*view, QStringLiteral("island-open-today"));
}

TEST_F(OpenViewTest, TabAndTheArrowsReachEveryControlAndSpacePressesIt) {
    make();
    view->show();
    // Keyboard focus needs an active window; without one focusWidget() could be null and the key
    // clicks below would have no target.
    view->activateWindow();
    QApplication::setActiveWindow(view.get());
    QList<QAbstractButton*> controls;
    // Hidden and disabled buttons cannot take focus, so they are left out of what the walk must
    // reach.
    for (QAbstractButton* button : view->findChildren<QAbstractButton*>())
        if (button->isVisibleTo(view.get()) && button->isEnabled())
            controls.append(button);
    ASSERT_GE(controls.size(), 5) << "the tabs, the quick actions, settings and open";
    for (QAbstractButton* button : controls)
        EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus) << button->accessibleName().toStdString();
    // Starts on the first control, notes who has the focus, then presses the key. Going round for
    // twice the number of controls leaves room for other stops on the way and for wrapping past
    // the end.
    const auto walk = [&](int key) {
        controls.first()->setFocus(Qt::TabFocusReason);
        QSet<QWidget*> reached;
        for (int i = 0; i < 2 * int(controls.size()); ++i) {
            reached.insert(QApplication::focusWidget());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        }
        return reached;
    };
    // Both keys have to reach the whole list on their own, so each walk starts with an empty set.
    for (const int key : {int(Qt::Key_Tab), int(Qt::Key_Right)}) {
        const QSet<QWidget*> reached = walk(key);
        for (QAbstractButton* button : controls)
            EXPECT_TRUE(reached.contains(button)) << key << " never reached " << button->accessibleName().toStdString();
    }
    view->settingsButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(view->settingsButton(), Qt::Key_Space);
    EXPECT_TRUE(calls.contains(QStringLiteral("close"))) << "Space presses the focused control";
}

// A tab chosen from the keyboard keeps the keys on its own button, which the header rebuilds: they never
// pass to another control on the way, so a screen reader hears only the tab that was chosen.
TEST_F(OpenViewTest, ATabChosenFromTheKeyboardKeepsTheKeys) {
    make();
    view->show();
    view->activateWindow();
    QApplication::setActiveWindow(view.get());
    const int count = int(view->tabButtons().size());
    ASSERT_GE(count, 3);
    // Covers a tab inside the row and the one at its end. The buttons are fetched anew in each
    // pass, because choosing a tab rebuilds the header and leaves older pointers stale.
    for (const int index : {1, count - 1}) {
        IslandTabButton* chosen = view->tabButtons()[index];
        // Copied before the key press, since the chosen button may be gone once the header is
        // rebuilt.
        const Tab tab = chosen->tab();
        QCoreApplication::processEvents(); // the rebuilt header shows its buttons
        chosen->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(chosen->hasFocus());
        QList<QWidget*> focused;
        // Connected after the first setFocus, so the list holds just the changes the key press
        // causes. One entry means the focus went straight to its new place; a stop on another
        // control, or on none, would add a second.
        const auto watch = QObject::connect(qApp, &QApplication::focusChanged,
                                            [&focused](QWidget*, QWidget* now) { focused.append(now); });
        QTest::keyClick(chosen, Qt::Key_Space);
        QObject::disconnect(watch);
        ASSERT_EQ(state.tab, tab) << "Space chooses the tab";
        ASSERT_EQ(focused.size(), 1) << "the keys went on a detour for tab " << index;
        // Looks for the focused widget among the new buttons, then compares tabs rather than
        // pointers.
        const auto now = std::ranges::find(view->tabButtons(), QApplication::focusWidget());
        ASSERT_NE(now, view->tabButtons().end()) << "the keys left the tabs for tab " << index;
        EXPECT_EQ((*now)->tab(), tab);
    }
}

TEST_F(OpenViewTest, SettingsAndOpenCloseTheIslandBeforeTheWindowComes) {
    make();
    // Both buttons are pressed with the editor open, so they have to work there too.
    state.editing = true;
    view->setState(state);
    view->settingsButton()->click();
    view->openButton()->click();
    // The pattern drops the heights and editing changes, leaving the order of the calls: close
    // before window, twice. Settings leads to the notch page and Open to home.
    EXPECT_EQ(calls.filter(QRegularExpression(QStringLiteral("^(close|window)"))),
              (QStringList{QStringLiteral("close"), QStringLiteral("window %1").arg(int(TalvornDestination::notch)),
                           QStringLiteral("close"), QStringLiteral("window %1").arg(int(TalvornDestination::home))}));
}

TEST_F(OpenViewTest, TheEditorChangesOnlyItsDraftUntilDoneAndStaysWithTheReasonWhenRefused) {
    make();
    ASSERT_TRUE(view->editButton());
    view->editButton()->click();
    EXPECT_TRUE(state.editing);
    EXPECT_TRUE(view->tabButtons().isEmpty());
    EXPECT_FALSE(view->editButton());
    EXPECT_FALSE(view->editLabel()->isHidden());
    IslandEditView* editor = view->editor();
    ASSERT_TRUE(editor);
    EXPECT_GT(view->reportedHeight(), 100) << "the editor's height is reported";
    // Taken while the editor is still fading in, to compare with the height once the effect is
    // gone.
    const double reported = view->reportedHeight();
    EXPECT_TRUE(testing::waitUntil([editor] { return editor->graphicsEffect() == nullptr; }, 3000))
        << "waited for the editor to fade in";
    EXPECT_DOUBLE_EQ(view->reportedHeight(), reported) << "rising into place never changes the island's height";

    // Group 0 holds the pages, group 1 is checked by its count alone and group 2 holds the drop
    // tiles. The first chip has no left button and the last no right one, as there is nowhere to
    // move.
    QList<IslandEditChip*> pages = editor->chips(0);
    ASSERT_EQ(pages.size(), 5);
    EXPECT_EQ(pages[0]->title(), QStringLiteral("Now"));
    EXPECT_FALSE(pages[0]->leftButton());
    ASSERT_TRUE(pages[0]->rightButton()) << "Now still moves";
    EXPECT_EQ(pages[0]->mainButton()->toolTip(), QStringLiteral("Now always stays"));
    // Now cannot be switched off, so this click must leave the draft as it was.
    pages[0]->mainButton()->click();
    EXPECT_TRUE(editor->draft().showsTab(Tab::now));
    EXPECT_FALSE(pages[4]->rightButton());
    EXPECT_FALSE(pages[3]->isOn()) << "Today waits for its page option";
    pages[3]->mainButton()->click();
    EXPECT_TRUE(editor->draft().calendar);
    // The chips are fetched again after a change to the draft; the list taken above may no longer
    // match it.
    editor->chips(0)[0]->rightButton()->click();
    EXPECT_EQ(editor->chips(0)[0]->title(), QStringLiteral("Shelf")) << "the chips follow the draft at once";
    EXPECT_EQ(editor->chips(1).size(), 13);
    EXPECT_EQ(editor->chips(2).size(), 7) << "every drop tile but Messages, which Linux lacks";
    shoot(*view, QStringLiteral("island-editor"));
    EXPECT_FALSE(saved) << "nothing is written before Done";

    // Read when Done is clicked, so setting it here decides the outcome of the next save.
    answer = {IslandLayoutSaving::Outcome::refused, QStringLiteral("The settings are too large to store.")};
    editor->doneButton()->click();
    ASSERT_TRUE(saved);
    // The refused layout already holds both edits: the calendar page switched on, and Shelf moved
    // ahead of Now.
    EXPECT_TRUE(saved->calendar);
    EXPECT_EQ(saved->tabOrder.mid(0, 2), (QStringList{QStringLiteral("shelf"), QStringLiteral("now")}));
    EXPECT_TRUE(state.editing) << "a refused layout keeps the editor open";
    // The same pointer as before, so the refusal did not rebuild the editor and the draft in it
    // survives.
    EXPECT_EQ(view->editor(), editor);
    EXPECT_FALSE(editor->problem()->isHidden());
    EXPECT_EQ(editor->problem()->text(), QStringLiteral("The settings are too large to store."));
    EXPECT_TRUE(editor->draft().calendar) << "with the draft as the user left it";

    // Same editor and same draft, now with a save that succeeds: editing ends and the editor goes
    // away.
    answer = {IslandLayoutSaving::Outcome::saved, {}};
    editor->doneButton()->click();
    EXPECT_FALSE(state.editing);
    EXPECT_FALSE(view->editor());
}

TEST_F(OpenViewTest, CancelDropsTheDraftAndANewEditorStartsFromTheSavedLayout) {
    // Set before make(), because the first editor takes its draft from these options as it opens.
    options.dropTiles = QStringList{QStringLiteral("zip")};
    state.editing = true;
    make();
    IslandEditView* editor = view->editor();
    ASSERT_TRUE(editor);
    // Zip is the single tile that is on, so a click that would empty the list changes nothing. The
    // next click adds a second tile, giving the draft something to lose on Cancel.
    editor->chips(2)[0]->mainButton()->click();
    EXPECT_EQ(editor->draft().dropTiles, QList<NotchDropTile>{NotchDropTile::zip}) << "the last tile stays";
    editor->chips(2)[1]->mainButton()->click();
    EXPECT_EQ(editor->draft().dropTiles.size(), 2);
    editor->cancelButton()->click();
    EXPECT_FALSE(saved);
    EXPECT_FALSE(state.editing);
    // Cancel has cleared this flag through the setEditing callback; setting it again opens a new
    // editor, whose draft must hold zip alone.
    state.editing = true;
    view->setState(state);
    ASSERT_TRUE(view->editor());
    EXPECT_EQ(view->editor()->draft().dropTiles, QList<NotchDropTile>{NotchDropTile::zip});
    view->editor()->allSettingsButton()->click();
    // Just the last two calls matter here, since the list also holds heights and editing changes
    // from before.
    EXPECT_EQ(calls.mid(calls.size() - 2),
              (QStringList{QStringLiteral("close"), QStringLiteral("window %1").arg(int(TalvornDestination::notch))}));
    EXPECT_FALSE(saved);
}

} // namespace
} // namespace talvorn
