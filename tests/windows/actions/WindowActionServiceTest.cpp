/*
 * Drives the window action service against a fake desktop and a fake permission, from the request
 * to the answer and the frame the window ends up with. The operations answer through callbacks
 * timed by the desktop's virtual clock, so the fixture's helpers start one, advance that clock
 * until it answers, and hand back the result. Tests of what happens midway call the service
 * directly and advance the clock themselves. Frame history and the running operation live in the
 * service, so the order of the steps within a test matters.
 */
#include "TALVORN/windows/actions/WindowActionService.h"

#include "platform/testing/FakeAccessibilityTrust.h"
#include "platform/testing/FakeWindowSystem.h"
#include "tests/support/TestSupport.h"

namespace talvorn {
namespace {

using A = WindowArrangement;
using R = WindowManagementResult;
using Behaviour = platform::FakeWindowSystem::Behaviour;
using namespace std::chrono_literals;

// Distinct from the editor's process, so a window counts as the application's own only when a test
// adds it with this pid.
constexpr qint64 ownPid = 1000;
constexpr qint32 editorPid = 42;

// The members are public because the refusal cases reach into separately built fixtures through
// plain lambdas.
class WindowActionServiceTest : public ::testing::Test {
public:
    // Everything is prepared in the constructor rather than in SetUp: googletest calls SetUp only
    // for the tests it runs itself, while the refusal test also builds fixtures by hand.
    WindowActionServiceTest()
        : service(desktop, trust, ownPid, desktop.scheduler()) {
        addWindow(7, QRect(100, 200, 800, 500));
        WindowManagementPreferences preferences;
        // The expected frames below follow from this gap on a visible frame of 1440 × 875 at (0,
        // 25): the left half starts at (8, 33) and measures 708 × 859.
        preferences.gap = 8;
        service.updatePreferences(preferences);
    }

    void addWindow(quint32 id, QRect frame, Behaviour behaviour = {}, qint64 pid = editorPid) {
        platform::WindowDescription window;
        window.id = id;
        window.pid = pid;
        window.title = QStringLiteral("Notes");
        window.ownerName = QStringLiteral("Editor");
        window.applicationId = QStringLiteral("org.example.Editor");
        window.frame = frame;
        desktop.addWindow(window, behaviour);
    }

    // Reads the window's state at the moment of the call, so each request carries the present
    // frame. A window already removed still gives a snapshot, with the editor's pid and an empty
    // frame, which lets a test ask for a window that has closed.
    WindowSnapshot snapshot(quint32 id = 7) const {
        const auto window = desktop.window(id);
        return WindowSnapshot{id, QStringLiteral("Editor"), QStringLiteral("Notes"),
                              window ? qint32(window->pid) : editorPid, window ? QRectF(window->frame) : QRectF()};
    }

    // The window has to be on the desktop: the optional is dereferenced without a check.
    QRect frameOf(quint32 id = 7) const { return desktop.window(id)->frame; }

    // Runs the virtual clock until the operation answered (at most ten seconds of it).
    template <typename Result> std::optional<Result> finish(std::optional<Result>& result) {
        // 200 steps of 50 ms make the ten seconds. An operation already answered takes no step,
        // and one that does not answer leaves the optional empty, so the comparison fails instead
        // of the test hanging.
        for (int i = 0; i < 200 && !result; ++i)
            desktop.advance(50ms);
        return result;
    }

    // The snapshot is taken here, after whatever the test did to the desktop, and a refusal given
    // at once comes back without the clock moving.
    std::optional<R> perform(A action, quint32 id = 7, std::optional<SnapPlacement> snap = {},
                             WindowActionManaging::Cancelled cancelled = {}) {
        std::optional<R> result;
        service.perform(action, snapshot(id), snap, std::nullopt, cancelled, [&](R r) { result = r; });
        return finish(result);
    }

    std::optional<R> moveTo(const QRectF& frame, quint32 id = 7) {
        std::optional<R> result;
        service.moveToFrame(snapshot(id), frame, {}, [&](R r) { result = r; });
        return finish(result);
    }

    std::optional<WindowActivationResult> activate(quint32 id = 7) {
        std::optional<WindowActivationResult> result;
        service.activate(snapshot(id), {}, [&](WindowActivationResult r) { result = r; });
        return finish(result);
    }

    platform::FakeWindowSystem desktop;
    platform::FakeAccessibilityTrust trust;
    // Declared after the two fakes because members are constructed in declaration order, and the
    // service's constructor is handed both of them and the desktop's scheduler.
    WindowActionService service;
};

TEST_F(WindowActionServiceTest, ArrangesWithOneRequestForTheWholeFrameThenRemembersTheFrameBefore) {
    EXPECT_EQ(perform(A::leftHalf), R::arranged);
    EXPECT_EQ(frameOf(), QRect(8, 33, 708, 859));
    // What is remembered is the frame from before the move, not the one asked for.
    EXPECT_EQ(service.previousFrame(snapshot()), (EarlierFrame{QRectF(100, 200, 800, 500), {}}));

    const auto requests = desktop.moveResizeRequests();
    // Position and size travel together, so a window that obeys at once needs no second request.
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].position, QPoint(8, 33));
    EXPECT_EQ(requests[0].size, QSize(708, 859));

    EXPECT_EQ(perform(A::restore), R::restored);
    EXPECT_EQ(frameOf(), QRect(100, 200, 800, 500));
    // Restoring uses the record up, which is why a second restore has nothing to go back to.
    EXPECT_FALSE(service.hasPreviousFrame(snapshot()));
    EXPECT_EQ(perform(A::restore), R::noPreviousFrame);
}

TEST_F(WindowActionServiceTest, AFrameThatDidNotLandWholeIsWrittenByShrinkingMovingSizingAndMovingAgain) {
    // The window manager carries the request out only after the whole frame was given up on.
    addWindow(8, QRect(100, 200, 800, 500), Behaviour{Behaviour::Mode::settlesLate, 400ms, {}});
    EXPECT_EQ(perform(A::leftHalf, 8), R::arranged);
    EXPECT_EQ(frameOf(8), QRect(8, 33, 708, 859));
    const auto requests = desktop.moveResizeRequests();
    // More requests may follow the two examined here, so the count is only a lower bound.
    ASSERT_GE(requests.size(), 2);
    EXPECT_EQ(requests[0].position, QPoint(8, 33));
    EXPECT_EQ(requests[0].size, QSize(708, 859));
    EXPECT_EQ(requests[1].position, std::nullopt) << "then the size alone, to fit before moving";
    // Each side takes the smaller of its present and target length: the width shrinks from 800 to
    // 708, while the height stays 500 because the target's 859 would be growth.
    EXPECT_EQ(requests[1].size, QSize(708, 500));
}

TEST_F(WindowActionServiceTest, AWindowWithResizeStepsCyclesThroughItsHalvesAndRestores) {
    platform::WindowDescription terminal;
    terminal.id = 9;
    terminal.pid = editorPid;
    terminal.title = QStringLiteral("Notes");
    terminal.ownerName = QStringLiteral("Editor");
    terminal.frame = QRect(300, 200, 487, 314);
    // The window can be sized only in steps of 7 × 13, so it may settle short of the frame asked
    // for. The cycle still has to recognise it as being where it was put, or the second press
    // would give the half again instead of two thirds.
    terminal.resizeIncrement = QSize(7, 13);
    desktop.addWindow(terminal);
    WindowManagementPreferences cycling = service.preferences();
    cycling.cyclesRepeatedHalves = true;
    service.updatePreferences(cycling);
    for (const A member : {A::leftHalf, A::leftTwoThirds, A::leftThird, A::leftHalf}) {
        // Worked out before the press, from the frame the window has then. The loop's member is
        // the arrangement expected; the one requested is the left half each time.
        const QRectF target = *WindowActionService::targetFrame(member, DisplayGeometry::currentDisplays(desktop),
                                                                service.preferences(), QRectF(frameOf(9)));
        ASSERT_EQ(perform(A::leftHalf, 9), R::arranged) << rawValue(member).toStdString();
        const QRect frame = frameOf(9);
        EXPECT_EQ(frame.topLeft(), target.topLeft().toPoint());
        EXPECT_LE(target.width() - frame.width(), 7) << "one step short at most";
        EXPECT_LE(target.height() - frame.height(), 13);
    }
    EXPECT_EQ(perform(A::restore, 9), R::restored);
    // Only the corner is compared: 487 is not a multiple of 7, nor 314 of 13, so steps counted
    // from zero could not give that size back exactly.
    EXPECT_EQ(frameOf(9).topLeft(), QPoint(300, 200));
    EXPECT_EQ(perform(A::restore, 9), R::noPreviousFrame);
}

TEST_F(WindowActionServiceTest, RefusesWithTheResultThatNamesTheReason) {
    // Copied from the preferences in use, so the excluded case differs from the others in nothing
    // but the exclusion.
    WindowManagementPreferences excluding = service.preferences();
    excluding.excludedBundleIDs = {QStringLiteral("org.example.Editor")};

    const struct {
        const char* name;
        std::function<void(WindowActionServiceTest&)> arrange;
        A action;
        R expected;
    } cases[] = {
        {"untrusted", [](auto& t) { t.trust.setTrusted(false); }, A::leftHalf, R::permissionRequired},
        {"process gone", [](auto& t) { t.desktop.setProcess(editorPid, std::nullopt); }, A::leftHalf,
         R::applicationUnavailable},
        {"process ended",
         [](auto& t) { t.desktop.setProcess(editorPid, platform::ProcessState{std::nullopt, true}); }, A::leftHalf,
         R::applicationUnavailable},
        {"excluded", [&](auto& t) { t.service.updatePreferences(excluding); }, A::leftHalf, R::applicationExcluded},
        {"window closed", [](auto& t) { t.desktop.removeWindow(7); }, A::leftHalf, R::windowUnavailable},
        {"cannot move",
         [](auto& t) {
             // The window is read out, changed and added again under the same id, so the service
             // meets the changed one when it looks up window 7.
             auto window = *t.desktop.window(7);
             window.canMove = false;
             t.desktop.addWindow(window);
         },
         A::leftHalf, R::actionUnsupported},
        {"cannot resize",
         [](auto& t) {
             auto window = *t.desktop.window(7);
             window.canResize = false;
             t.desktop.addWindow(window);
         },
         A::leftHalf, R::actionUnsupported},
        {"no selected region", [](auto&) {}, A::customRegion, R::noCustomRegion},
        {"nothing to restore", [](auto&) {}, A::restore, R::noPreviousFrame},
        {"one display", [](auto&) {}, A::nextDisplay, R::noNextDisplay},
        {"no display", [](auto& t) { t.desktop.setDisplays({}); }, A::leftHalf, R::displayUnavailable},
    };
    for (const auto& c : cases) {
        // A fresh fixture per case, built the same way.
        struct Fresh : WindowActionServiceTest {
            // googletest declares this pure virtual, so a fixture built by hand needs a body for
            // it, even an empty one.
            void TestBody() override {}
        } fresh;
        c.arrange(fresh);
        EXPECT_EQ(fresh.perform(c.action), c.expected) << c.name;
        // A refusal has to come before the desktop is touched: no request goes out, and the
        // service is free for the next action.
        EXPECT_TRUE(fresh.desktop.moveResizeRequests().isEmpty()) << c.name;
        EXPECT_FALSE(fresh.service.isArranging()) << c.name;
    }
}

TEST_F(WindowActionServiceTest, AWindowThatCannotBeResizedStillMovesWhenItsSizeStays) {
    auto window = *desktop.window(7);
    window.canResize = false;
    desktop.addWindow(window);
    // Moving right keeps 800 × 500 and changes only x, to 1440 − 8 − 800 = 632. The left half,
    // which needs another size, is refused for such a window.
    EXPECT_EQ(perform(A::moveRight), R::arranged);
    EXPECT_EQ(frameOf(), QRect(632, 200, 800, 500));
}

// Xfwm4 and marco leave moving and resizing out of a maximised window's allowed actions; the
// arrangement takes it out of that state first, so it is arranged, not refused.
TEST_F(WindowActionServiceTest, AMaximisedWindowIsArrangedWhateverItsMaximisedStateAllows) {
    platform::WindowDescription window = *desktop.window(7);
    window.maximizedVertically = true;
    window.maximizedHorizontally = true;
    window.canMove = false;
    window.canResize = false;
    desktop.addWindow(window);
    EXPECT_EQ(perform(A::leftHalf), R::arranged);
    EXPECT_EQ(frameOf(), QRect(8, 33, 708, 859));
}

TEST_F(WindowActionServiceTest, ThisApplicationsOwnWindowIsNeverMoved) {
    // Placed and sized like a window that could be moved, so the pid alone accounts for the
    // refusal on both routes.
    addWindow(9, QRect(0, 100, 300, 300), {}, ownPid);
    EXPECT_EQ(perform(A::leftHalf, 9), R::actionUnsupported);
    EXPECT_EQ(moveTo(QRectF(10, 40, 300, 300), 9), R::actionUnsupported);
    EXPECT_TRUE(desktop.moveResizeRequests().isEmpty());
}

TEST_F(WindowActionServiceTest, ConfirmsAWindowThatSettlesLateAndPutsBackOneThatNeverDoes) {
    // 120 ms is late but within the time the whole-frame request is given, so the arrangement is
    // confirmed.
    desktop.setBehaviour(7, {Behaviour::Mode::settlesLate, 120ms, {}});
    EXPECT_EQ(perform(A::leftHalf), R::arranged);
    EXPECT_EQ(frameOf(), QRect(8, 33, 708, 859));

    addWindow(8, QRect(100, 200, 800, 500), {Behaviour::Mode::neverSettles, 0ms, {}});
    EXPECT_EQ(perform(A::rightHalf, 8), R::notConfirmed);
    EXPECT_EQ(frameOf(8), QRect(100, 200, 800, 500));
    // A frame is remembered only for an arrangement that held; a record here would offer a restore
    // for a move that was undone.
    EXPECT_FALSE(service.hasPreviousFrame(snapshot(8)));
}

// Under a tiling manager (i3) a window of its layout never takes the frame asked for: that is said as
// the manager's tiling, with what to do, and the window stays where the layout has it.
TEST_F(WindowActionServiceTest, ATilingManagersRefusalIsSaidAsItsTiling) {
    desktop.setWindowManagerName(QStringLiteral("i3"));
    // The same behaviour under the default window manager ends in `notConfirmed`; the name set
    // above is what changes the answer.
    desktop.setBehaviour(7, {Behaviour::Mode::neverSettles, 0ms, {}});
    EXPECT_EQ(perform(A::leftHalf), R::tiledByWindowManager);
    EXPECT_EQ(frameOf(), QRect(100, 200, 800, 500));
    EXPECT_FALSE(service.hasPreviousFrame(snapshot()));
    EXPECT_TRUE(windowManagementMessage(R::tiledByWindowManager, A::leftHalf, snapshot())
                    .startsWith(QStringLiteral("The window manager tiles this window itself")));

    // A floating window it lets move is arranged as anywhere else.
    desktop.setBehaviour(7, {});
    // The manager is still i3, so its name alone does not refuse an arrangement: the window has to
    // fail to take the frame as well.
    EXPECT_EQ(perform(A::leftHalf), R::arranged);
}

TEST_F(WindowActionServiceTest, RollsBackAWindowThatTheWindowManagerKeepsInsideAnArea) {
    // The left half begins at (8, 33), outside this area, and its height of 859 exceeds the area's
    // 700, so it cannot land. The original frame lies wholly inside, so the put-back can.
    desktop.setBehaviour(7, {Behaviour::Mode::clamps, 0ms, QRect(100, 100, 1000, 700)});
    EXPECT_EQ(perform(A::leftHalf), R::notConfirmed);
    EXPECT_EQ(frameOf(), QRect(100, 200, 800, 500));
}

TEST_F(WindowActionServiceTest, ConfirmsATerminalAgainstItsResizeIncrements) {
    auto terminal = *desktop.window(7);
    terminal.resizeIncrement = QSize(9, 17);
    desktop.addWindow(terminal);
    // 708 is not a multiple of 9, nor 859 of 17, so an exact comparison could reject a window that
    // did all it can. Being short by up to one step counts as landed, but the corner must match
    // exactly.
    EXPECT_EQ(perform(A::leftHalf), R::arranged);
    const QRect frame = frameOf();
    EXPECT_EQ(frame.topLeft(), QPoint(8, 33));
    EXPECT_LE(708 - frame.width(), 9);
    EXPECT_LE(859 - frame.height(), 17);
}

TEST_F(WindowActionServiceTest, RefusesASecondArrangementWhileOneRuns) {
    desktop.setBehaviour(7, {Behaviour::Mode::settlesLate, 100ms, {}});
    std::optional<R> first;
    service.perform(A::leftHalf, snapshot(), std::nullopt, std::nullopt, {}, [&](R r) { first = r; });
    std::optional<R> second;
    service.perform(A::rightHalf, snapshot(), std::nullopt, std::nullopt, {}, [&](R r) { second = r; });
    // Checked before the clock moves: the second request is answered at once rather than queued,
    // and the first carries on to its own frame.
    EXPECT_EQ(second, R::actionFailed);
    EXPECT_EQ(finish(first), R::arranged);
    EXPECT_EQ(frameOf(), QRect(8, 33, 708, 859));
}

TEST_F(WindowActionServiceTest, CancellingOrResettingMidwayPutsTheWindowBack) {
    // At 300 ms the request is still on its way when the test interrupts at 200 ms, so the service
    // has to undo a move that has not shown yet.
    desktop.setBehaviour(7, {Behaviour::Mode::settlesLate, 300ms, {}});
    bool cancelled = false;
    std::optional<R> result;
    service.perform(A::leftHalf, snapshot(), std::nullopt, std::nullopt, [&] { return cancelled; },
                    [&](R r) { result = r; });
    desktop.advance(200ms);
    cancelled = true;
    EXPECT_EQ(finish(result), R::notConfirmed);
    // The window manager carries out what it was asked, in order: the put-back comes last.
    desktop.advance(1s);
    EXPECT_EQ(frameOf(), QRect(100, 200, 800, 500));

    std::optional<R> reset;
    service.perform(A::leftHalf, snapshot(), std::nullopt, std::nullopt, {}, [&](R r) { reset = r; });
    desktop.advance(200ms);
    // Clearing the history also ends the arrangement in progress, with the same answer and the
    // same put-back as a cancellation.
    service.resetHistory();
    EXPECT_EQ(finish(reset), R::notConfirmed);
    desktop.advance(1s);
    EXPECT_EQ(frameOf(), QRect(100, 200, 800, 500));

    // Cancelled from the very first check, it gives the same answer as one cancelled midway.
    EXPECT_EQ(perform(A::leftHalf, 7, std::nullopt, [] { return true; }), R::notConfirmed);
}

TEST_F(WindowActionServiceTest, RepeatedHalvesCycleWhileTheWindowStaysWhereItWasPut) {
    WindowManagementPreferences cycling = service.preferences();
    cycling.cyclesRepeatedHalves = true;
    service.updatePreferences(cycling);

    EXPECT_EQ(perform(A::leftHalf), R::arranged);
    EXPECT_EQ(frameOf().width(), 708);
    EXPECT_EQ(perform(A::leftHalf), R::arranged);
    // Two thirds of 1440 is 960, less 8 at the edge and 4 on the inner side: 948. The third that
    // follows is 480 − 12 = 468.
    EXPECT_EQ(frameOf(), QRect(8, 33, 948, 859)) << "two thirds";
    EXPECT_EQ(perform(A::leftHalf), R::arranged);
    EXPECT_EQ(frameOf(), QRect(8, 33, 468, 859)) << "a third";
    EXPECT_EQ(perform(A::leftHalf), R::arranged);
    EXPECT_EQ(frameOf().width(), 708);

    // Restore goes back to the frame before the first press.
    EXPECT_EQ(perform(A::restore), R::restored);
    // The presses of one cycle share a single record: restoring skips the half, the two thirds and
    // the third between.
    EXPECT_EQ(frameOf(), QRect(100, 200, 800, 500));

    EXPECT_EQ(perform(A::leftHalf), R::arranged);
    // Stands in for the user dragging the window. Without this move the next press would give two
    // thirds, 948 wide.
    desktop.setFrame(7, QRect(300, 300, 500, 400));
    EXPECT_EQ(perform(A::leftHalf), R::arranged);
    EXPECT_EQ(frameOf().width(), 708) << "moved by hand: the cycle starts again";
}

TEST_F(WindowActionServiceTest, WithoutCyclesEveryPressGivesTheSameHalf) {
    // The fixture leaves cycling off, so the second press computes the frame the window already
    // has and still answers `arranged`.
    EXPECT_EQ(perform(A::leftHalf), R::arranged);
    EXPECT_EQ(perform(A::leftHalf), R::arranged);
    EXPECT_EQ(frameOf(), QRect(8, 33, 708, 859));
}

// An arrangement that leaves the window where it is must not take the place of the record of the one
// that moved it: Restore still goes back to the frame from before.
TEST_F(WindowActionServiceTest, AnArrangementThatMovesNothingKeepsTheFrameToRestore) {
    EXPECT_EQ(perform(A::leftHalf), R::arranged);
    EXPECT_EQ(perform(A::leftHalf), R::arranged) << "the same half again, cycling off";
    EXPECT_EQ(service.previousFrame(snapshot()), (EarlierFrame{QRectF(100, 200, 800, 500), {}}));
    EXPECT_EQ(perform(A::restore), R::restored);
    EXPECT_EQ(frameOf(), QRect(100, 200, 800, 500));

    // Moved again after the restore, then the same half once more: still the frame from before.
    EXPECT_EQ(perform(A::leftHalf), R::arranged);
    EXPECT_EQ(perform(A::leftHalf), R::arranged);
    // The restore used up the first record, so this one was made by the first press after it and
    // survived the second.
    EXPECT_EQ(service.previousFrame(snapshot()), (EarlierFrame{QRectF(100, 200, 800, 500), {}}));
}

TEST_F(WindowActionServiceTest, AnEdgeSnapRemembersTheFrameFromBeforeTheDrag) {
    // The first frame is where the snap puts the window, the second where it was before the drag.
    // The desktop has the window at (100, 200) when the snap is asked for, so the record shows
    // which of the two is kept.
    const SnapPlacement snap{DisplayGeometry{}, QRectF(8, 33, 708, 859), QRectF(50, 60, 640, 480)};
    EXPECT_EQ(perform(A::leftHalf, 7, snap), R::arranged);
    EXPECT_EQ(service.previousFrame(snapshot()), (EarlierFrame{QRectF(50, 60, 640, 480), {}}));

    // Dragged while still where it was put: the earlier size comes back, once.
    EXPECT_EQ(service.dragRestoreSize(snapshot()), QSizeF(640, 480));
    // The window has now left the snapped frame with its earlier size back, so a further drag has
    // no size to restore.
    desktop.setFrame(7, QRect(50, 60, 640, 480));
    EXPECT_FALSE(service.dragRestoreSize(snapshot()));
}

TEST_F(WindowActionServiceTest, MovesToAnExplicitFrameOnlyWithinOneDisplaysVisibleFrame) {
    // This frame would run from x 1300 to 1600, past the display's right edge at 1440, and is
    // refused before a request is sent.
    EXPECT_EQ(moveTo(QRectF(1300, 100, 300, 300)), R::displayUnavailable);
    EXPECT_TRUE(desktop.moveResizeRequests().isEmpty());
    // Starts exactly on the visible frame's corner: touching the edge counts as inside, and no gap
    // is added to an explicit frame.
    EXPECT_EQ(moveTo(QRectF(0, 25, 400, 300)), R::arranged);
    EXPECT_EQ(frameOf(), QRect(0, 25, 400, 300));
    EXPECT_TRUE(service.hasPreviousFrame(snapshot()));
}

TEST_F(WindowActionServiceTest, KeepsTheHistoryOfAtMost512Windows) {
    // Ids 100 to 612 make 513 windows, one more than fits. Each is moved from (100, 200) to (10,
    // 40), because an arrangement that moves nothing is no test of a new record.
    for (quint32 id = 100; id < 100 + 513; ++id) {
        addWindow(id, QRect(100, 200, 400, 300));
        ASSERT_EQ(moveTo(QRectF(10, 40, 400, 300), id), R::arranged);
    }
    EXPECT_TRUE(service.hasPreviousFrame(snapshot(612)));
    // Window 611 was recorded just before 612 and is gone too: the record that exceeds the limit
    // clears the earlier ones instead of pushing out only the oldest.
    EXPECT_FALSE(service.hasPreviousFrame(snapshot(611)));
    EXPECT_FALSE(service.hasPreviousFrame(snapshot(100)));
}

TEST_F(WindowActionServiceTest, ActivatesAMinimisedWindowAndConfirmsTheFocus) {
    addWindow(8, QRect(0, 30, 300, 300));
    // Another window holds the focus and window 7 is minimised, so the activation has to bring it
    // back as well as focus it.
    desktop.setActiveWindow(8);
    desktop.setMinimized(7, true);
    EXPECT_EQ(activate(), WindowActivationResult::activated);
    EXPECT_FALSE(desktop.window(7)->minimized);
    EXPECT_EQ(desktop.activeWindow(), 7u);
}

TEST_F(WindowActionServiceTest, ActivationOutcomes) {
    desktop.setActivation(platform::FakeWindowSystem::Activation::late, 300ms);
    EXPECT_EQ(activate(), WindowActivationResult::activated) << "slow, within the eight tests";

    // Window 7 is active from the step before. Without clearing that, the focus would already be
    // right and the slow activation could not show as too late.
    desktop.setActiveWindow(std::nullopt);
    desktop.setActivation(platform::FakeWindowSystem::Activation::late, 500ms);
    EXPECT_EQ(activate(), WindowActivationResult::notConfirmed) << "too slow";

    desktop.setActivation(platform::FakeWindowSystem::Activation::refused);
    EXPECT_EQ(activate(), WindowActivationResult::actionFailed);

    addWindow(9, QRect(0, 30, 300, 300), {}, ownPid);
    trust.setTrusted(false);
    // With the permission missing as well, the answer shows which check comes first.
    EXPECT_EQ(activate(9), WindowActivationResult::actionFailed) << "own window, before the permission";
    EXPECT_EQ(activate(), WindowActivationResult::permissionRequired);
    // The permission is given back so that the next call gets past that check and reaches the
    // missing window.
    trust.setTrusted(true);
    desktop.removeWindow(7);
    EXPECT_EQ(activate(), WindowActivationResult::windowUnavailable);
}

TEST(WindowManagementResultTest, NamesEachOutcomeInOneSentence) {
    WindowSnapshot window;
    // The spaces around the title must not reach the sentence; a title of nothing but spaces
    // becomes "Untitled window" further down.
    window.title = QStringLiteral("  Report.txt  ");
    EXPECT_EQ(windowManagementMessage(R::arranged, A::leftHalf, window), "Moved Report.txt to the left half.");
    EXPECT_EQ(windowManagementMessage(R::arranged, A::maximize, window),
              "Maximized Report.txt within the usable display area.");
    EXPECT_EQ(windowManagementMessage(R::arranged, A::gridSixth12, window),
              "2 × 3 · Row 1, Column 2: Report.txt.");
    EXPECT_EQ(windowManagementMessage(R::restored, A::restore, window),
              "Restored the previous frame for Report.txt.");
    EXPECT_EQ(windowManagementMessage(R::frameUnavailable, A::leftHalf, window),
              "TALVORN could not read this window\u2019s current position and size.");
    // The wording fits the case where this result is given to a second arrangement while one is
    // still running.
    EXPECT_EQ(windowManagementMessage(R::actionFailed, A::leftHalf, window),
              "Wait for the current window action to finish.");
    window.title = QStringLiteral("   ");
    // The top half has the plain form, the arrangement's name and then the window, where the left
    // half above has a sentence of its own.
    EXPECT_EQ(windowManagementMessage(R::arranged, A::topHalf, window), "Top Half: Untitled window.");
    EXPECT_EQ(windowActivationMessage(WindowActivationResult::activated, window), "Activated Untitled window.");
}

} // namespace
} // namespace talvorn
