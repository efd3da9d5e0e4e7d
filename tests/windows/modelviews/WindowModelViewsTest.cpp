/*
 * Drives the window views against a fake desktop and compares the texts, button states and frames
 * they end with. The fixture plants the fake in the platform before a test builds its model and
 * keeps a raw pointer to it, so a test can change the desktop on one side and read the widgets on
 * the other. Widgets built on one model are not wired to each other: an action passes through the
 * model, and its outcome reaches them from there. Actions that take desktop time need runUntil()
 * or waitFor(), which move the fake clock. The two notice tests without the fixture use plain
 * geometry and real time.
 */
#include "TALVORN/shell/tools/ToolDependencies.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/TalvornSurface.h"
#include "TALVORN/shell/panel/WindowsDetail.h"
#include "TALVORN/windows/actions/WindowActionService.h"
#include "TALVORN/windows/modelviews/WindowActionFeedbackView.h"
#include "TALVORN/windows/modelviews/WindowBatchControls.h"
#include "TALVORN/windows/modelviews/WindowBatchEditor.h"
#include "TALVORN/windows/modelviews/WindowShortcutNotice.h"
#include "TALVORN/windows/modelviews/HotKeyRefusalNotice.h"
#include "TALVORN/windows/switcher/SwitcherPreferences.h"
#include "TALVORN/windows/switcher/WindowSwitcherController.h"
#include "TALVORN/shell/shortcutspage/ShortcutRefusals.h"
#include "platform/testing/FakeSwitcherInput.h"
#include "platform/testing/FakeWindowSystem.h"
#include "tests/shell/model/AppModelTestSupport.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QTest>

namespace talvorn::testing {
namespace {

using A = WindowArrangement;
using namespace std::chrono_literals;

// The model over a fake desktop of five windows of one editor, window 5 in front, with both window
// modules on; the desktop's clock is driven by the test.
class WindowModelViewsTest : public AppModelTest {
protected:
    // The fake must be in `platform` before build() makes the model, and its address is taken
    // first because `fake` is empty after the move. The enabled modules are saved here for the
    // same reason: a test that wants another starting state has to set it before it calls build().
    WindowModelViewsTest() {
        auto fake = std::make_unique<platform::FakeWindowSystem>();
        desktop = fake.get();
        platform.windowSystem = std::move(fake);
        saveEnabled({QStringLiteral("WIN"), QStringLiteral("SWITCH")});
        for (quint32 id = 1; id <= 5; ++id) {
            platform::WindowDescription window;
            window.id = id;
            window.pid = otherProcessPid(4242);
            // Window 5 gets a title of blanks, which the views show as "Untitled window"; the
            // others are "Document 1" to "Document 4".
            window.title = id == 5 ? QStringLiteral("  ") : QStringLiteral("Document %1").arg(id);
            window.ownerName = QStringLiteral("Editor");
            window.applicationId = QStringLiteral("org.example.Editor");
            // Every window has its own place, so a move and a restore can be told apart by the
            // frame alone. Window 5 starts at 100 + 20 × 5 = 200 on both axes, and the batch test
            // expects it back at exactly that frame.
            window.frame = QRect(100 + 20 * int(id), 100 + 20 * int(id), 500, 400);
            desktop->addWindow(window);
        }
        desktop->setActiveWindow(5);
    }

    // Gives the model the fake desktop's scheduler, so waits inside the model end when a test
    // advances the desktop and not when real time passes.
    std::unique_ptr<AppModel> build() {
        return makeWindowModel(desktop->scheduler());
    }

    // Steps the fake clock by 50 ms and then delivers queued events, so that results posted to the
    // event loop arrive before `done` is asked again. It gives up after 600 steps, which is 30
    // seconds of desktop time, and does so without failing: the caller has to check the condition
    // itself afterwards.
    void runUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 600 && !done(); ++i) {
            desktop->advance(50ms);
            QCoreApplication::processEvents();
        }
    }

    // The ASSERT leaves this helper only, not the test that called it. A future that never
    // finishes is recorded as a failure, and the test then goes on to its next line.
    void waitFor(const QFuture<void>& future) {
        runUntil([&future] { return future.isFinished(); });
        ASSERT_TRUE(future.isFinished());
    }

    // Takes the snapshot from the desktop's present state, so a call after a move carries the new
    // frame. Both results are dereferenced unchecked: `id` must be a window that is still on the
    // desktop.
    WindowSnapshot window(quint32 id) const {
        return *WindowSnapshot::fromWindowDescription(*desktop->window(id), QCoreApplication::applicationPid());
    }

    // Not owned: it points into the object that was moved into `platform.windowSystem`.
    platform::FakeWindowSystem* desktop = nullptr;
};

// Three views watch one model and differ only in their module. Each action therefore checks two
// things: that the module's own view reports it, and that the neighbours stay empty.
TEST_F(WindowModelViewsTest, TheFeedbackViewShowsEachModulesOwnOutcomeAndNothingForOthers) {
    const auto model = build();
    WindowActionFeedbackView arranging(*model, TalvornModule::windows);
    WindowActionFeedbackView activating(*model, TalvornModule::switcher);
    WindowActionFeedbackView other(*model, TalvornModule::clipboard);
    EXPECT_FALSE(arranging.shown());

    waitFor(model->arrange(A::leftHalf, window(3)));
    ASSERT_TRUE(arranging.shown());
    EXPECT_EQ(arranging.shown()->symbol, "checkmark.circle.fill");
    EXPECT_EQ(arranging.accessibleName(), "Window arrangement succeeded. Moved Document 3 to the left half.");
    // There is something to restore only because the left-half move just before it succeeded.
    waitFor(model->arrange(A::restore, window(3)));
    EXPECT_EQ(arranging.shown()->symbol, "checkmark.circle.fill") << "a restore counts as success";
    EXPECT_FALSE(activating.shown());

    // The fake now ignores activation requests, so window 2 does not come to the front. The future
    // still finishes, and the view must report an unconfirmed activation instead of a success.
    desktop->setActivation(platform::FakeWindowSystem::Activation::ignored);
    waitFor(model->activateWindow(window(2)));
    ASSERT_TRUE(activating.shown());
    EXPECT_EQ(activating.shown()->symbol, "exclamationmark.triangle.fill");
    EXPECT_EQ(activating.accessibleName(),
              "Window activation did not complete. TALVORN could not confirm that this window became active.");
    // After two arrangements and one activation the clipboard's view has neither an outcome nor a
    // visible widget, so it takes no room on its page.
    EXPECT_FALSE(other.shown());
    EXPECT_TRUE(other.isHidden());

    // Taking the permission away makes the next arrangement fail. The view must replace the
    // earlier success, and its accessible text must carry the reason and not just the failure.
    trust->setTrusted(false);
    waitFor(model->arrange(A::maximize, window(3)));
    EXPECT_EQ(arranging.shown()->accessibleText,
              "Window arrangement did not complete. TALVORN can arrange windows only in an X11 session with an "
              "EWMH window manager.");
    writeShot(arranging, QStringLiteral("window-action-feedback"));
}

// Takes two notices on one model through the life of a conflict: none, one between two
// arrangements, one resolved, one between an arrangement and the switcher, and at last the module
// switched off. Both notices write to the same `opened` list, so its order tells which page each
// Review button asked for.
TEST_F(WindowModelViewsTest, TheShortcutNoticeShowsForAConflictAndNamesCompetingUtilitiesOnTheWindowsPage) {
    // The utility is among the other applications before the model is built, so the notice can
    // name it from its first state, without any later change.
    platform::RunningApplication utility;
    utility.pid = otherProcessPid(77);
    utility.identifier = QStringLiteral("com.knollsoft.Rectangle");
    applications->setOthers({utility});
    const auto model = build();
    QList<SettingsTab> opened;
    WindowShortcutNotice windows(*model, TalvornModule::windows,
                                 [&opened](SettingsTab tab) { opened.append(tab); });
    WindowShortcutNotice switcher(*model, TalvornModule::switcher,
                                  [&opened](SettingsTab tab) { opened.append(tab); });
    // No conflict means no surface, yet the line about the utility stands by itself; the two parts
    // of the notice appear independently.
    EXPECT_FALSE(windows.needsAttention());
    EXPECT_FALSE(windows.surface());
    ASSERT_TRUE(windows.alsoRunning()) << "the utility line shows without a conflict";
    EXPECT_EQ(windows.alsoRunning()->text(),
              "Also running: Rectangle. Overlapping shortcuts or snapping can interfere.");
    EXPECT_FALSE(switcher.alsoRunning()) << "never on the switcher's page";

    // Two arrangements on one combination: both are in conflict.
    ASSERT_TRUE(model->setWindowShortcut(A::topHalf, model->windowShortcut(A::leftHalf)));
    settle();
    EXPECT_TRUE(windows.needsAttention());
    ASSERT_TRUE(windows.surface());
    EXPECT_EQ(windows.surface()->title()->text(), "Shortcut Needs Attention");
    EXPECT_FALSE(switcher.needsAttention()) << "window conflicts are not the switcher's";
    windows.reviewButton()->click();
    EXPECT_EQ(opened, QList<SettingsTab>{SettingsTab::shortcuts});
    writeShot(windows, QStringLiteral("window-shortcut-notice"));

    // Clearing the top half's shortcut ends the duplicate. There is no settle() between the click
    // and the checks: Check Again must bring the notice up to date by itself.
    ASSERT_TRUE(model->setWindowShortcut(A::topHalf, std::nullopt));
    windows.checkAgainButton()->click();
    EXPECT_FALSE(windows.needsAttention());
    EXPECT_FALSE(windows.surface()) << "registered again, the surface goes";

    // The left half still holds its combination, so giving the same one to the switcher makes a
    // conflict that belongs to the switcher's page. Its button leads to the switcher's options,
    // while the windows page led to the general shortcuts tab.
    model->setSwitcherShortcuts(model->windowShortcut(A::leftHalf), std::nullopt);
    settle();
    ASSERT_TRUE(switcher.needsAttention());
    switcher.reviewButton()->click();
    EXPECT_EQ(opened.last(), SettingsTab::switcherOptions);

    // The utility is still running at this point. Its line goes because the module is off, which
    // shows that the module's state comes before both parts of the notice.
    model->setModuleEnabled(TalvornModule::windows, false);
    settle();
    EXPECT_TRUE(windows.isHidden()) << "nothing shows with the module off";
    EXPECT_FALSE(windows.alsoRunning());
}

// Follows one refused key from the first registration to the retry after a change of window
// manager. The test never asks for the retry; it only frees the key and announces the new manager.
TEST_F(WindowModelViewsTest, ASwitcherKeyTheWindowManagerHoldsIsShownUntilAnotherManagerLetsItGo) {
    auto input = std::make_unique<platform::FakeSwitcherInput>();
    platform::FakeSwitcherInput* switcherInput = input.get();
    platform.switcherInput = std::move(input);
    const KeyboardShortcut altTab = SwitcherPreferences::defaultShortcut();
    // The key is taken before startSwitcher(), so the switcher's very first registration is the
    // one refused.
    switcherInput->takeElsewhere(combination(altTab));
    desktop->setWindowManagerName(QStringLiteral("xfwm4"));
    const auto model = build();
    model->startSwitcher();
    settle();
    ASSERT_NE(model->switcher(), nullptr);
    ASSERT_EQ(model->switcher()->registrationState(), GlobalHotKeyRegistrationState::conflict);
    // The callback is left empty because this test presses none of the notice's buttons.
    WindowShortcutNotice notice(*model, TalvornModule::switcher, {});
    EXPECT_TRUE(notice.needsAttention()) << "a key the server refused is a conflict of the switcher's own";
    // The sentence takes the manager's name from the model, so it can tell the user where to free
    // the keys. The name set on the desktop above, xfwm4, must appear in both places.
    EXPECT_EQ(ShortcutRefusals::sentence(ShortcutRefusals::collect(*model), model->windowManagerName()),
              "Alt+Tab (Window Switcher) couldn't be registered: another program holds the keys, often the window "
              "manager (xfwm4). Free them in xfwm4's key bindings, or choose other keys.");

    // The key is freed and the name changed before the replacement is announced, so the
    // registration that follows finds the key available. In the other order the new attempt could
    // meet the old refusal.
    switcherInput->freeElsewhere(combination(altTab));
    desktop->setWindowManagerName(QStringLiteral("Openbox"));
    hotKeys->replaceWindowManager();
    settle();
    EXPECT_EQ(model->switcher()->registrationState(), GlobalHotKeyRegistrationState::active);
    EXPECT_FALSE(notice.needsAttention());
    EXPECT_TRUE(ShortcutRefusals::collect(*model).isEmpty());
}

// Checks the placing rule as pure arithmetic, without a window: centred across the frame, 36 below
// its top, and kept 8 inside the screen's edges.
TEST(HotKeyRefusalNoticeTest, TheNoticeLiesOverTheWindowsTopAndStaysOnItsScreen) {
    const QSize size(300, 40);
    const QRect screen(0, 0, 1920, 1080);
    // For the first case QRect's centre is (100 + 899) / 2 = 499, less half the width, 150, gives
    // 349, and 200 + 36 = 236. The second would start at -300 - 150 = -450 and is held at 8. The
    // third would sit at 1070 + 36 = 1106 and is held at 1080 - 40 - 8 = 1032. Without a frame the
    // screen's centre (959, 539) less half the size gives (809, 519).
    const struct {
        std::optional<QRect> frame;
        QPoint origin;
    } cases[] = {
        {QRect(100, 200, 800, 600), QPoint(349, 236)},
        // Off the left edge, and a frame whose top is below the screen's bottom.
        {QRect(-700, 100, 800, 600), QPoint(8, 136)},
        {QRect(1500, 1070, 400, 300), QPoint(1549, 1032)},
        // No window: the middle of the screen.
        {std::nullopt, QPoint(809, 519)},
    };
    for (const auto& test : cases)
        EXPECT_EQ(HotKeyRefusalNotice::origin(size, test.frame, screen), test.origin);
}

// Runs on the real clock, unlike the fixture's tests. The notice lives for 150 ms after it is
// presented, and the wait allows 3 seconds so that a slow machine does not fail it.
TEST(HotKeyRefusalNoticeTest, TheNoticeTakesNoFocusAndGoesAfterItsMoment) {
    QWidget front;
    front.show();
    front.activateWindow();
    HotKeyRefusalNotice notice(150ms);
    notice.present(QRect(20, 20, 400, 300), QStringLiteral("This window does not allow its position or size to be changed."));
    ASSERT_NE(notice.panel(), nullptr);
    // Two separate guards: the window flag refuses focus at any time, and the attribute stops the
    // act of showing from activating the panel. Without them a notice could take the keyboard from
    // the window the user is working in.
    EXPECT_TRUE(notice.panel()->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(notice.panel()->testAttribute(Qt::WA_ShowWithoutActivating));
    // Presented while the first may still be up, and without a frame. The newer message must take
    // over, and the panel must still go away afterwards.
    notice.present(std::nullopt, QStringLiteral("No manageable frontmost window was found."));
    EXPECT_EQ(notice.shownMessage(), "No manageable frontmost window was found.") << "a second replaces the first";
    EXPECT_TRUE(QTest::qWaitFor([&] { return notice.panel() == nullptr; }, 3000)) << "the notice stayed";
}

// The Arrange button needs both a display and 1 to 32 selected windows. The test moves one
// condition at a time, so each refusal has a single cause.
TEST_F(WindowModelViewsTest, TheChooserSheetCountsTheSelectionAndArrangesOnlyFromOneToThirtyTwoWindows) {
    const auto model = build();
    WindowBatchControls controls(windowPageDependencies(*model, model->router()));
    EXPECT_TRUE(controls.arrangeButton()->isEnabled());
    EXPECT_FALSE(controls.restoreButton()->isEnabled()) << "no last group yet";

    WindowBatchEditor sheet(windowPageDependencies(*model, model->router()));
    sheet.show();
    ASSERT_EQ(sheet.displays().size(), 1);
    EXPECT_EQ(sheet.displayID(), 1u) << "the first display is chosen on showing";
    EXPECT_EQ(sheet.displayPicker()->choices(),
              (QStringList{QStringLiteral("Choose a display"), QStringLiteral("Display · 1440 × 875")}));
    // The size in the label is that of the second rectangle, the area left for windows: 1055 high,
    // not the monitor's full 1080. The number 60 must not appear in the text.
    EXPECT_EQ(WindowBatchEditor::displayLabel(DisplayGeometry{60, QRectF(0, 0, 1920, 1080), QRectF(0, 25, 1920, 1055),
                                                              QStringLiteral("DP-1")}),
              QStringLiteral("DP-1 · 1920 × 1055"))
        << "named as the desktop names the monitor, never by its output number";
    // The list fills after the sheet is shown, so the test waits for all five entries before
    // reading them. Window 5 comes first as the window in front, with its blank title replaced.
    runUntil([&sheet] { return sheet.toggles().size() == 5; });
    ASSERT_EQ(sheet.toggles().size(), 5);
    EXPECT_EQ(sheet.toggles().first()->text(), "Editor · Untitled window");
    EXPECT_FALSE(sheet.arrangeButton()->isEnabled()) << "nothing selected";

    // Selects the 33 ids from 100 to 132, one more than allowed. None of them is on the desktop:
    // the count and the limit go by the selected ids, not by the listed windows.
    for (quint32 id = 100; id < 133; ++id)
        sheet.setSelected(id, true);
    EXPECT_EQ(sheet.countText()->text(), "33 selected · Up to 32");
    EXPECT_FALSE(sheet.arrangeButton()->isEnabled());
    // Dropping one id leaves 32, the largest selection that may still be arranged.
    sheet.setSelected(132, false);
    EXPECT_TRUE(sheet.arrangeButton()->isEnabled());
    // The 32 windows stay selected, so the missing display is the only thing that can disable the
    // button here.
    sheet.setDisplayID(std::nullopt);
    EXPECT_FALSE(sheet.arrangeButton()->isEnabled()) << "no display chosen";
    sheet.close();
}

// The controls and the sheet share nothing but the model. The batch is started in the sheet, while
// its message and the way back are read from the controls.
TEST_F(WindowModelViewsTest, ArrangingFromTheSheetRunsTheBatchClosesTheSheetAndOffersTheLastGroup) {
    const auto model = build();
    WindowBatchControls controls(windowPageDependencies(*model, model->router()));
    WindowBatchEditor sheet(windowPageDependencies(*model, model->router()));
    sheet.show();
    // The list follows the model's window refresh, which a busy machine may bring a turn later.
    runUntil([&sheet] { return sheet.toggles().size() >= 2; });
    ASSERT_GE(sheet.toggles().size(), 2);
    sheet.toggles()[0]->click();
    sheet.toggles()[1]->click();
    sheet.setLayoutChoice(WindowBatchLayout::tile);
    // The click starts the batch at once, but the desktop's clock stands still until runUntil().
    // The checks below therefore see the state in the middle of a run, with Cancel turned into
    // Stop.
    sheet.arrangeButton()->click();
    EXPECT_TRUE(sheet.isArranging());
    EXPECT_EQ(sheet.cancelButton()->text(), "Stop");
    EXPECT_FALSE(controls.arrangeButton()->isEnabled()) << "disabled while the batch runs";
    sheet.close();
    EXPECT_TRUE(sheet.isVisible()) << "the sheet stays while the arrangement runs";

    // The end of the run closes the sheet without another click, although the close() above was
    // refused.
    runUntil([&sheet] { return !sheet.isArranging(); });
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(controls.message()->text(), "Arranged 2 of 2 windows. 0 unavailable or failed. 0 not attempted.");
    EXPECT_TRUE(controls.restoreButton()->isEnabled());
    writeShot(controls, QStringLiteral("window-batch-controls"));

    // The restore is also caught in mid-run first: its button must be disabled so that the same
    // group cannot be restored twice at once.
    controls.restoreLastGroup();
    EXPECT_TRUE(controls.isRestoring());
    EXPECT_FALSE(controls.restoreButton()->isEnabled());
    runUntil([&controls] { return !controls.isRestoring(); });
    EXPECT_EQ(controls.message()->text(),
              "Restored 2 windows. Windows moved or closed since the batch were left unchanged.");
    EXPECT_EQ(desktop->window(5)->frame, QRect(200, 200, 500, 400));
}

// Tiles and WindowsDetail::layouts() run in the same order, so an index into one is valid for the
// other. Index 0 is the left half and index 7 the restore.
TEST_F(WindowModelViewsTest, TheWindowsDetailNamesTheTargetAndDisablesWhatTheGateRefuses) {
    const auto model = build();
    WindowsDetail detail(*model);
    ASSERT_EQ(detail.tiles().size(), 9);
    EXPECT_EQ(detail.targetText()->text(), "Editor · Untitled window");
    EXPECT_FALSE(detail.allowButton()->isVisible());
    // No window has been moved yet, so there is no earlier frame. Restore is the one tile the gate
    // refuses, and its tooltip gives the reason in place of its name.
    for (qsizetype i = 0; i < 9; ++i) {
        const bool restore = WindowsDetail::layouts()[i].arrangement == A::restore;
        EXPECT_EQ(detail.tiles()[i]->isEnabled(), !restore) << i;
    }
    EXPECT_EQ(detail.tiles()[7]->toolTip(), "This window has no previous position to restore.");
    EXPECT_EQ(detail.tiles()[0]->toolTip(), "Left Half");

    // While the move runs every tile is disabled, the pressed one included, so no second action
    // can start on the same window.
    detail.tiles()[0]->click();
    EXPECT_TRUE(detail.isBusy());
    for (QAbstractButton* tile : detail.tiles())
        EXPECT_FALSE(tile->isEnabled());
    runUntil([&detail] { return !detail.isBusy(); });
    EXPECT_EQ(detail.footerText()->text(), "Moved Untitled window to the left half.");
    EXPECT_TRUE(detail.tiles()[7]->isEnabled()) << "now there is a frame to restore";
    detail.resize(336, 260);
    writeShot(detail, QStringLiteral("windows-detail"));

    // With the desktop empty there is no target left. The model learns of it through the refresh,
    // and each tile must then explain what is missing instead of showing its layout's name.
    for (quint32 id = 1; id <= 5; ++id)
        desktop->removeWindow(id);
    model->refreshVisibleWindows();
    EXPECT_EQ(detail.targetText()->text(), "Click the window you want to arrange, then open this again.");
    for (QAbstractButton* tile : detail.tiles()) {
        EXPECT_FALSE(tile->isEnabled());
        EXPECT_EQ(tile->toolTip(), "Choose a target window, or refresh the window inventory.");
    }

    trust->setTrusted(false);
    model->refreshWindowPermission();
    // isHidden() reads the button's own state, so the check holds even if the view itself is not
    // on the screen; isVisible() would also need a visible parent.
    EXPECT_FALSE(detail.allowButton()->isHidden());
    EXPECT_EQ(detail.footerText()->text(), "Moving other apps' windows needs an X11 session with an EWMH window manager.");
}

} // namespace
} // namespace talvorn::testing

#include "TALVORN/shell/tiles/WindowsTile.h"

namespace talvorn::testing {
namespace {

// The tile acts on the window in front, which is window 5, and has three chips, from left half to
// right half with Maximize between them.
TEST_F(WindowModelViewsTest, TheWindowsTileMovesTheFrontWindowOrOnlyAsksForPermissionAgain) {
    const auto model = build();
    WindowsTile tile(*model);
    ASSERT_EQ(tile.chips().size(), 3);
    EXPECT_EQ(tile.chips()[1]->toolTip(), "Move the front window: Maximize");
    tile.chips()[2]->click();
    // The click returns before the window has moved, so the test waits until the model reports no
    // action in progress.
    runUntil([&model] { return !model->windowActionInProgressID(); });
    // The area for windows is 1440 × 875 and starts 25 below the top. Its right half is 720 wide
    // and begins at x = 720.
    EXPECT_EQ(desktop->window(5)->frame, QRect(720, 25, 720, 875));

    trust->setTrusted(false);
    model->refreshWindowPermission();
    // The move above has left its own requests in the fake. They are cleared so that an empty list
    // can only mean that the next click sent none.
    desktop->clearRequests();
    tile.chips()[0]->click();
    EXPECT_TRUE(desktop->moveResizeRequests().isEmpty()) << "only the permission is checked again";

    model->setModuleEnabled(TalvornModule::windows, false);
    for (QAbstractButton* chip : tile.chips())
        EXPECT_FALSE(chip->isEnabled());
}

} // namespace
} // namespace talvorn::testing
