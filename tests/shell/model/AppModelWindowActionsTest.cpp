/*
 * Drives the model's window actions over a fake desktop with five windows: single arrangements,
 * region keys, activation, batches and their undo, and the refusals of each. Actions run
 * asynchronously on the desktop's virtual clock, so a test starts one, advances the clock while
 * processing events, and only then reads frames and feedback. The model admits one window action
 * at a time, and the id in progress shows whether one is running. Several tests switch the module
 * off halfway, where the future must still finish but nothing may be published.
 */
#include "TALVORN/shell/home/HomeAttention.h"
#include "TALVORN/shell/mainwindow/NavigationRouter.h"
#include "TALVORN/kit/DSStatusStrip.h"
#include "TALVORN/vocabulary/DefaultWindowShortcuts.h"
#include "TALVORN/windows/actions/WindowActionService.h"
#include "TALVORN/windows/modelviews/HotKeyRefusalNotice.h"
#include "platform/testing/FakeWindowSystem.h"
#include "tests/shell/model/AppModelTestSupport.h"

#include <QCoreApplication>
#include <QWidget>

namespace talvorn::testing {
namespace {

using A = WindowArrangement;
using R = WindowManagementResult;
using Behaviour = platform::FakeWindowSystem::Behaviour;
using namespace std::chrono_literals;

constexpr qint64 editorPid = otherProcessPid(4242);

// The model with window management on, over a fake desktop whose clock the test drives.
class AppModelWindowActionsTest : public AppModelTest {
protected:
    // The fake desktop and the saved module codes have to be in place before a test builds its
    // model, which is why no model is made here.
    AppModelWindowActionsTest() {
        auto fake = std::make_unique<platform::FakeWindowSystem>();
        desktop = fake.get();
        platform.windowSystem = std::move(fake);
        saveEnabled({QStringLiteral("WIN"), QStringLiteral("SWITCH")});
        // Window n starts at (100 + 20n, 100 + 20n), so window 5 is at (200, 200) and window 1 at
        // (120, 120). The restore checks below expect these corners.
        for (quint32 id = 1; id <= 5; ++id)
            addWindow(id, QRect(100 + 20 * int(id), 100 + 20 * int(id), 500, 400));
        desktop->setActiveWindow(5);
    }

    // Every window gets the same process and, by default, the same application id, so excluding
    // that application or relaunching that process affects all of them at once.
    void addWindow(quint32 id, QRect frame, QString applicationId = QStringLiteral("org.example.Editor")) {
        platform::WindowDescription window;
        window.id = id;
        window.pid = editorPid;
        window.title = QStringLiteral("Document %1").arg(id);
        window.ownerName = QStringLiteral("Editor");
        window.applicationId = std::move(applicationId);
        window.frame = frame;
        desktop->addWindow(window);
    }

    // Window keys get no handlers in this model; the tests call the model's own entry points in
    // place of key presses.
    std::unique_ptr<AppModel> buildWithClock() {
        return makeWindowModel(desktop->scheduler());
    }

    // Allows at most 400 steps of 50 ms, 20 seconds of virtual time, and handles events after each
    // step so that continuations can run. A future that is already finished leaves the clock
    // untouched. The assertion returns from this helper only, so the calling test carries on after
    // a failure.
    void waitFor(const QFuture<void>& future) {
        for (int i = 0; i < 400 && !future.isFinished(); ++i) {
            desktop->advance(50ms);
            QCoreApplication::processEvents();
        }
        ASSERT_TRUE(future.isFinished());
    }

    // Takes a copy of the window as it is now; later moves do not change it. The id must be on the
    // desktop, since both lookups are dereferenced without a check.
    WindowSnapshot window(quint32 id) const {
        return *WindowSnapshot::fromWindowDescription(*desktop->window(id), QCoreApplication::applicationPid());
    }

    platform::FakeWindowSystem* desktop = nullptr;
};

// Uses `makeModel` and its counting key handlers, because a shortcut can only be refused if the
// model tries to grab it.
TEST_F(AppModelWindowActionsTest, HomeAsksWhichWindowManagerRunsOnlyToNameTheHolderOfARefusedShortcut) {
    desktop->setWindowManagerName(QStringLiteral("Openbox"));
    const auto everyPage = [](TalvornDestination) { return true; };
    {
        // The inner scope ends this model and its grabs before the second model is built on the
        // same fakes.
        const auto model = makeModel();
        settle();
        NavigationRouter router;
        HomeAttention attention(*model, router, everyPage);
        EXPECT_FALSE(attention.hasProblems());
        EXPECT_EQ(desktop->managerNameReads(), 0);
    }
    // The key has to be taken before the model is built, so that the model's registration pass
    // meets the refusal.
    hotKeys->markTaken(combination(defaultWindowShortcuts().value(A::leftHalf)));
    const auto model = makeModel();
    settle();
    NavigationRouter router;
    HomeAttention attention(*model, router, everyPage);
    EXPECT_GE(desktop->managerNameReads(), 1);
    ASSERT_FALSE(attention.strips().isEmpty());
    EXPECT_TRUE(attention.strips().front()->text().contains(QStringLiteral("(Openbox)")))
        << qPrintable(attention.strips().front()->text());
}

TEST_F(AppModelWindowActionsTest, TheArrangementHotKeyMovesTheFrontmostWindowAndPublishesTheSentence) {
    const auto model = buildWithClock();
    ASSERT_EQ(model->moduleState(TalvornModule::windows)->permission, ModulePermissionState::granted);

    const QFuture<void> arranging = model->arrangeFrontmostWindow(A::leftHalf);
    // The action is already under way when the call returns, before the clock has moved.
    EXPECT_EQ(model->windowActionInProgressID(), 5u);
    // A second press while the first runs is dropped without feedback.
    EXPECT_TRUE(model->arrangeFrontmostWindow(A::rightHalf).isFinished());
    waitFor(arranging);

    // The usable area is 1440 by 875 and starts at y = 25, so its left half is 720 wide and keeps
    // the full height.
    EXPECT_EQ(desktop->window(5)->frame, QRect(0, 25, 720, 875));
    ASSERT_TRUE(model->windowManagementFeedback());
    EXPECT_EQ(model->windowManagementFeedback()->windowID, 5u);
    EXPECT_EQ(model->windowManagementFeedback()->result, R::arranged);
    EXPECT_EQ(model->windowManagementFeedback()->message, "Moved Document 5 to the left half.");
    EXPECT_FALSE(model->windowActionInProgressID());
    // The model's own inventory has to show the new frame as well as the desktop.
    EXPECT_EQ(model->visibleWindows().first().bounds, QRectF(0, 25, 720, 875));

    waitFor(model->arrangeFrontmostWindow(A::restore));
    EXPECT_EQ(desktop->window(5)->frame, QRect(200, 200, 500, 400));
    EXPECT_EQ(model->windowManagementFeedback()->message, "Restored the previous frame for Document 5.");
}

TEST_F(AppModelWindowActionsTest, WithoutAFrontmostWindowOrPermissionTheFeedbackSaysSo) {
    const auto model = buildWithClock();
    // Without an active window there is no id to report, so the feedback carries an empty one
    // along with the arrangement that was asked for.
    desktop->setActiveWindow(std::nullopt);
    waitFor(model->arrangeFrontmostWindow(A::maximize));
    EXPECT_EQ(model->windowManagementFeedback(),
              (WindowManagementFeedback{std::nullopt, A::maximize, R::windowUnavailable,
                                        QStringLiteral("No manageable frontmost window was found.")}));

    // The model is not told to refresh its permission here; the arrange call itself has to notice
    // the loss, and afterwards the model reports that its window modules need permission.
    trust->setTrusted(false);
    waitFor(model->arrange(A::maximize, window(3)));
    EXPECT_EQ(model->windowManagementFeedback()->message,
              "TALVORN can arrange windows only in an X11 session with an EWMH window manager.");
    EXPECT_FALSE(model->windowActionInProgressID());
    EXPECT_TRUE(model->windowModulesNeedPermission());
    // Covers both refusals above: neither got as far as asking the desktop to move a window.
    EXPECT_TRUE(desktop->moveResizeRequests().isEmpty());

    model->setModuleEnabled(TalvornModule::windows, false);
    waitFor(model->arrangeFrontmostWindow(A::maximize));
    EXPECT_FALSE(model->windowManagementFeedback()) << "switching off clears it and publishes nothing";
}

TEST_F(AppModelWindowActionsTest, ARefusedHotKeySaysWhyByTheWindowAndThePageSaysItAlone) {
    // The window is replaced by a copy that cannot be resized before the model is built, so the
    // first inventory already holds the fixed one. Adding it again makes it a new entry, hence the
    // explicit activation.
    platform::WindowDescription fixed = *desktop->window(2);
    fixed.canResize = false;
    desktop->removeWindow(2);
    desktop->addWindow(fixed);
    desktop->setActiveWindow(2);
    const auto model = buildWithClock();

    // From a page the sentence is the page's to show: no notice.
    waitFor(model->arrange(A::leftHalf, window(2)));
    EXPECT_EQ(model->windowManagementFeedback()->result, R::actionUnsupported);
    EXPECT_EQ(model->hotKeyRefusalNotice(), nullptr);

    // The same refusal as above, but through the hot key's entry point, which is the one that
    // raises a notice.
    waitFor(model->arrangeFrontmostWindow(A::leftHalf));
    ASSERT_NE(model->hotKeyRefusalNotice(), nullptr);
    EXPECT_EQ(model->hotKeyRefusalNotice()->shownMessage(),
              "This window does not allow its position or size to be changed.");
    const QWidget* panel = model->hotKeyRefusalNotice()->panel();
    ASSERT_NE(panel, nullptr);
    const QRect frame = desktop->window(2)->frame;
    EXPECT_EQ(panel->y(), frame.top() + HotKeyRefusalNotice::topInset);
    // One pixel of slack, because integer centres of odd and even widths can differ by one.
    EXPECT_NEAR(panel->geometry().center().x(), frame.center().x(), 1);
    EXPECT_EQ(desktop->window(2)->frame, fixed.frame) << "nothing moved";

    // A hot key with no window in front says so too, and a success says nothing more.
    desktop->setActiveWindow(std::nullopt);
    waitFor(model->arrangeFrontmostWindow(A::maximize));
    EXPECT_EQ(model->hotKeyRefusalNotice()->shownMessage(), "No manageable frontmost window was found.");
}

// Conditions are piled up without clearing the earlier ones, so each new answer shows which check
// comes first. The order that results is module off, then permission, then an action in progress,
// then the exclusion.
TEST_F(AppModelWindowActionsTest, TheGateAnswersTheFirstReasonInOrder) {
    const auto model = buildWithClock();
    const WindowSnapshot target = window(3);
    EXPECT_EQ(model->windowActionBlocker(A::maximize, target), std::nullopt);
    EXPECT_EQ(model->windowActionBlocker(A::maximize, std::nullopt),
              "Choose a target window, or refresh the window inventory.");
    EXPECT_EQ(model->windowActionBlocker(A::nextDisplay, target), "Connect another display to use this action.");
    EXPECT_EQ(model->windowActionBlocker(A::customRegion, target),
              "Create and select a custom region in Window Management settings.");
    EXPECT_EQ(model->windowActionBlocker(A::restore, target), "This window has no previous position to restore.");

    WindowManagementPreferences excluding = model->windowBehavior();
    // This is the application id every fixture window carries, so the target becomes excluded and
    // stays so for the rest of the test.
    excluding.excludedBundleIDs = {QStringLiteral("org.example.Editor")};
    ASSERT_TRUE(model->updateWindowBehavior(excluding));
    EXPECT_EQ(model->windowActionBlocker(A::maximize, target),
              "This application is excluded in Window Management settings.");

    // The token is what ends the action: a caller must hand back the one it got here, and any
    // other id is ignored.
    const QUuid token = model->beginWindowAction(TalvornModule::windows, target);
    // The target is still excluded, yet the answer is to wait, so the running action is checked
    // before the exclusion.
    EXPECT_EQ(model->windowActionBlocker(A::maximize, target), "Wait for the current window action to finish.");
    model->finishWindowAction(QUuid::createUuid());
    EXPECT_EQ(model->windowActionInProgressID(), 3u) << "a stale token finishes nothing";
    model->finishWindowAction(token);
    EXPECT_FALSE(model->windowActionInProgressID());

    trust->setTrusted(false);
    model->refreshWindowPermission();
    EXPECT_EQ(model->windowActionBlocker(A::maximize, target),
              "Arranging windows needs an X11 session with an EWMH window manager.");
    model->setModuleEnabled(TalvornModule::windows, false);
    // Permission is still missing and no target is given, but the switched-off module is named
    // ahead of both.
    EXPECT_EQ(model->windowActionBlocker(A::maximize, std::nullopt), "Enable Window Management to arrange windows.");
}

TEST_F(AppModelWindowActionsTest, SwitchingWindowManagementOffDuringAMovePublishesNothing) {
    const auto model = buildWithClock();
    // The window takes 100 ms to settle, which leaves room to switch the module off after the move
    // has been requested.
    desktop->setBehaviour(5, {Behaviour::Mode::settlesLate, 100ms, {}});
    const QFuture<void> arranging = model->arrangeFrontmostWindow(A::leftHalf);
    desktop->advance(100ms);
    model->setModuleEnabled(TalvornModule::windows, false);
    // The future has to finish even though its module is gone; otherwise callers waiting on it
    // would hang.
    waitFor(arranging);
    EXPECT_FALSE(model->windowManagementFeedback());
    EXPECT_EQ(desktop->window(5)->frame, QRect(200, 200, 500, 400)) << "put back";
    EXPECT_FALSE(model->windowActionInProgressID());
}

TEST_F(AppModelWindowActionsTest, AnEdgeSnapOnADisplayThatChangedIsRefused) {
    const auto model = buildWithClock();
    // The placement was worked out for a usable area 800 high, while the desktop now offers 875.
    // The display no longer matches, so the stale frame must not be applied.
    const DisplayGeometry before{1, QRectF(0, 0, 1440, 900), QRectF(0, 25, 1440, 800)};
    waitFor(model->arrange(A::leftHalf, window(3), SnapPlacement{before, QRectF(0, 25, 720, 800), QRectF()}));
    EXPECT_EQ(model->windowManagementFeedback()->result, R::displayUnavailable);
    EXPECT_TRUE(desktop->moveResizeRequests().isEmpty());
}

TEST_F(AppModelWindowActionsTest, ARegionHotKeyAppliesTheRegionToTheFrontmostWindowOnceAtATime) {
    const auto model = buildWithClock();
    WindowManagementPreferences behavior = model->windowBehavior();
    SavedWindowRegion region;
    region.id = QUuid::createUuid();
    region.name = QStringLiteral("Right strip");
    // The region is given in fractions of the usable area: 0.75 of 1440 puts the left edge at
    // 1080, and 0.25 makes it 360 wide. The full height is 875 from y = 25.
    region.region = {0.75, 0, 0.25, 1};
    behavior.regions = {region};
    ASSERT_TRUE(model->updateWindowBehavior(behavior));
    // The region's key is its id in upper case without braces.
    const QString key = region.id.toString(QUuid::WithoutBraces).toUpper();

    model->handleRegionShortcut(key);
    EXPECT_EQ(model->windowActionInProgressID(), 5u);
    // Counting requests on the desktop shows that the second press asked for nothing, which the
    // unchanged id in progress could not prove.
    const auto requests = desktop->requests().size();
    model->handleRegionShortcut(key);
    EXPECT_EQ(desktop->requests().size(), requests) << "a second press while it runs is dropped";
    // The region handler returns no future, so the end is seen by the id in progress clearing,
    // within 100 steps of 50 ms.
    for (int i = 0; i < 100 && model->windowActionInProgressID(); ++i) {
        desktop->advance(50ms);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(desktop->window(5)->frame, QRect(1080, 25, 360, 875));
    EXPECT_EQ(model->windowManagementFeedback()->arrangement, A::customRegion);
    // Another turn of the event loop lets whatever was queued as the action ended run before the
    // next press.
    QCoreApplication::processEvents();

    desktop->setFrame(5, QRect(10, 30, 300, 200));
    model->handleRegionShortcut(key);
    EXPECT_EQ(model->windowActionInProgressID(), 5u) << "after it ended the next press works";
}

TEST_F(AppModelWindowActionsTest, ActivatingAWindowPublishesTheSwitcherFeedback) {
    const auto model = buildWithClock();
    waitFor(model->activateWindow(window(2)));
    EXPECT_EQ(desktop->activeWindow(), 2u);
    // Activation reports through its own feedback, separate from the one arrangements use.
    EXPECT_EQ(model->windowActionFeedback(),
              (WindowActionFeedback{2u, WindowActivationResult::activated, QStringLiteral("Activated Document 2.")}));
}

TEST_F(AppModelWindowActionsTest, RefreshingTheInventoryKeepsKnownTitlesAndIsIdleWithBothModulesOff) {
    const auto model = buildWithClock();
    ASSERT_EQ(model->visibleWindows().size(), 5);
    EXPECT_TRUE(model->lastWindowRefresh());
    // The window comes back with an empty title, and the refresh fills in the one known from the
    // earlier inventory. Re-adding also puts it in front, so it is the first entry.
    auto untitled = *desktop->window(4);
    untitled.title.clear();
    desktop->addWindow(untitled);
    model->refreshVisibleWindows();
    EXPECT_EQ(model->visibleWindows().first().title, "Document 4");

    model->setModuleEnabled(TalvornModule::windows, false);
    model->setModuleEnabled(TalvornModule::switcher, false);
    // The count is taken after both switches, so reads caused by switching off do not blur the
    // check that the refresh itself does none.
    const int reads = desktop->listReads();
    model->refreshVisibleWindows();
    EXPECT_EQ(desktop->listReads(), reads);
}

TEST_F(AppModelWindowActionsTest, TilesFiveWindowsAndUndoesThoseStillInPlace) {
    const auto model = buildWithClock();
    const quint32 display = desktop->displays().first().id;
    waitFor(model->arrangeBatch({1, 2, 3, 4, 5}, WindowBatchLayout::tile, display));
    EXPECT_EQ(model->batchMessage(), "Arranged 5 of 5 windows. 0 unavailable or failed. 0 not attempted.");
    EXPECT_TRUE(model->canRestoreBatch());
    ASSERT_EQ(model->batchUndo().size(), 5);
    // Front to back: 5 first. Three columns over the top row, two wider windows under them.
    EXPECT_EQ(desktop->window(5)->frame, QRect(0, 25, 480, 437));
    EXPECT_EQ(desktop->window(3)->frame, QRect(960, 25, 480, 437));
    EXPECT_EQ(desktop->window(2)->frame, QRect(0, 462, 720, 438));
    EXPECT_EQ(desktop->window(1)->frame, QRect(720, 462, 720, 438));

    // One window moved by hand, one application relaunched since: those stay.
    desktop->setFrame(4, QRect(500, 500, 300, 200));
    waitFor(model->restoreLastBatch());
    EXPECT_EQ(model->batchMessage(), "Restored 4 windows. Windows moved or closed since the batch were left unchanged.");
    EXPECT_EQ(desktop->window(5)->frame, QRect(200, 200, 500, 400));
    EXPECT_EQ(desktop->window(1)->frame, QRect(120, 120, 500, 400));
    EXPECT_EQ(desktop->window(4)->frame, QRect(500, 500, 300, 200));
    // A restore uses up the undo, even when some windows were left where they were.
    EXPECT_FALSE(model->canRestoreBatch());
    EXPECT_FALSE(model->isArrangingBatch());
}

TEST_F(AppModelWindowActionsTest, CascadesAndCountsWindowsThatAreGoneOrCannotMove) {
    const auto model = buildWithClock();
    // Two of the five fail in different ways: window 4 is gone by the time the batch runs and
    // window 3 never settles. Both fall under unavailable or failed, which leaves three arranged.
    desktop->removeWindow(4);
    desktop->setBehaviour(3, {Behaviour::Mode::neverSettles, 0ms, {}});
    waitFor(model->arrangeBatch({1, 2, 3, 4, 5}, WindowBatchLayout::cascade, desktop->displays().first().id));
    EXPECT_EQ(model->batchMessage(), "Arranged 3 of 5 windows. 2 unavailable or failed. 0 not attempted.");
    // The size is seven tenths of the usable area: 1008 of 1440, and 612.5 of 875 rounded up to
    // 613.
    EXPECT_EQ(desktop->window(5)->frame, QRect(72, 68, 1008, 613));
}

TEST_F(AppModelWindowActionsTest, ARelaunchedApplicationsWindowsAreNotMovedBack) {
    const auto model = buildWithClock();
    waitFor(model->arrangeBatch({2, 5}, WindowBatchLayout::tile, desktop->displays().first().id));
    // The pid stays the same and only the process state gets a new time, so the undo cannot go by
    // pid alone. Both windows are still at their batch frames, which rules out a move as the
    // reason they stay.
    desktop->setProcess(editorPid, platform::ProcessState{QDateTime::currentDateTimeUtc(), false});
    waitFor(model->restoreLastBatch());
    EXPECT_EQ(model->batchMessage(), "Restored 0 windows. Windows moved or closed since the batch were left unchanged.");
    EXPECT_TRUE(model->batchUndo().isEmpty());
}

TEST_F(AppModelWindowActionsTest, BatchRefusalsAreSilentOrSayNothingIsAvailable) {
    const auto model = buildWithClock();
    // A display id that does not exist ends the batch at once, without a message.
    waitFor(model->arrangeBatch({1}, WindowBatchLayout::tile, 999));
    EXPECT_FALSE(model->batchMessage());

    QSet<quint32> many;
    // Ids 100 to 132 make 33 windows. They exist on the desktop, so the silence comes from their
    // number; a selection with nothing available gets the sentence checked below for id 77.
    for (quint32 id = 100; id < 133; ++id) {
        addWindow(id, QRect(0, 30, 200, 200));
        many.insert(id);
    }
    waitFor(model->arrangeBatch(many, WindowBatchLayout::tile, desktop->displays().first().id));
    EXPECT_FALSE(model->batchMessage()) << "33 windows: nothing happens";

    waitFor(model->arrangeBatch({77}, WindowBatchLayout::tile, desktop->displays().first().id));
    EXPECT_EQ(model->batchMessage(), "No selected windows are available. Refresh the inventory and try again.");
}

TEST_F(AppModelWindowActionsTest, SwitchingWindowManagementOffEndsABatchAndForgetsTheLastGroup) {
    const auto model = buildWithClock();
    const QFuture<void> batch = model->arrangeBatch({1, 2, 3}, WindowBatchLayout::tile, desktop->displays().first().id);
    // One step lets the batch get going without finishing, so the switch falls in the middle of
    // it.
    desktop->advance(50ms);
    model->setModuleEnabled(TalvornModule::windows, false);
    waitFor(batch);
    EXPECT_FALSE(model->batchMessage());
    EXPECT_FALSE(model->isArrangingBatch());
    EXPECT_FALSE(model->canRestoreBatch());
    // Windows already moved by the ended batch offer no undo either, since the model drops the
    // group together with the module.
    EXPECT_TRUE(model->batchUndo().isEmpty());
}

} // namespace
} // namespace talvorn::testing
