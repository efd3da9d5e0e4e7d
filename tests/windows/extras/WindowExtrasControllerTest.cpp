/*
 * Drives WindowExtrasController against fake settings, windows and input, with real but shortened
 * timers. One group of tests tucks windows behind a screen edge, reveals them by the pointer and
 * brings them back; the other opens and closes the palette on a title bar. Tuck records live both
 * in the controller and in the settings, so that a later run can put windows back. Settings and
 * leftover windows must be in place before the controller is created, because it reads them at
 * that moment. Requests report their end through a callback, while pointer effects have to be
 * waited for.
 */
#include "TALVORN/windows/extras/WindowExtrasController.h"

#include "TALVORN/windows/extras/WindowPaletteView.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeGlobalInput.h"
#include "platform/testing/FakeWindowSystem.h"
#include "tests/support/TestSupport.h"

#include <QJsonDocument>
#include <QTest>
#include <gtest/gtest.h>

using namespace talvorn;
using namespace std::chrono_literals;
using platform::DisplayArea;
using platform::FakeWindowSystem;
using platform::InputEvent;
using platform::WindowDescription;

namespace {

// Windows with this pid count as the application's own, and the palette must not open on them.
constexpr qint64 ownPid = 100;

WindowDescription window(quint32 id, qint64 pid, QRect frame, const char* owner = "Files") {
    WindowDescription description;
    description.id = id;
    description.pid = pid;
    description.frame = frame;
    description.ownerName = QString::fromUtf8(owner);
    description.title = QStringLiteral("Window %1").arg(id);
    return description;
}

// The controller is declared last and so destroyed first, while the fakes it was built with still
// exist.
struct ExtrasRig {
    platform::FakeDefaults defaults;
    FakeWindowSystem windows;
    platform::FakeGlobalInput input;
    std::unique_ptr<WindowExtrasController> controller;

    // The display is 1440 by 900 with the top 25 kept free, so the usable area runs from y 25 to
    // 900. The tuck and palette numbers in the tests follow from this.
    ExtrasRig() { windows.setDisplays({DisplayArea{1, {0, 0, 1440, 900}, {0, 25, 1440, 875}}}); }

    // Kept apart from the constructor so that a test can store settings and add windows first. A
    // second call builds the new controller before the old one is destroyed; a test that needs the
    // old one gone first must reset it itself.
    WindowExtrasController& make() {
        // The shortened times let slides and waits finish well within the limits of the tests.
        // Raising them may break the tests that pause for a fixed 60 to 120 ms.
        WindowExtrasController::Timing timing;
        timing.tick = 5ms;
        timing.slideStep = 1ms;
        timing.restWait = 30ms;
        timing.settle = 0ms;
        timing.paletteAway = 0.05;
        timing.revealedAway = 0.05;
        timing.hitTestSpacing = 0;
        // Clock is an alias declared further down, which works because a member function's body
        // sees the whole struct.
        controller =
            std::make_unique<WindowExtrasController>(defaults, windows, input, ownPid, timing, Clock{});
        return *controller;
    }

    using Clock = WindowExtrasController::Clock;

    // Runs a tucking request to its end.
    template <typename Start> void await(Start start) {
        bool finished = false;
        // The request gets a callback to call when it is done. One that calls it before returning
        // works too, since the flag is only looked at afterwards. Refused requests must call it as
        // well, or the wait runs out.
        start([&] { finished = true; });
        // A failure here leaves only this function; the test that called it goes on with its next
        // line.
        ASSERT_TRUE(talvorn::testing::waitUntil([&] { return finished; }, 2000)) << "waited 2000 ms for finished";
    }

    // The id must belong to a window known to the fake, as the result is used without a check.
    QRect frameOf(quint32 id) const { return windows.window(id)->frame; }
};

} // namespace

TEST(WindowExtrasControllerTest, PreferencesAreReadOnceAtCreationAndUnreadableDataStaysStored) {
    ExtrasRig rig;
    // Valid JSON, but an array where an object is needed. The controller falls back to defaults
    // and must not overwrite the stored bytes.
    rig.defaults.setValue(WindowExtrasPreferences::storageKey, QByteArray("[1, 2]"));
    WindowExtrasController& controller = rig.make();
    EXPECT_EQ(controller.preferences(), WindowExtrasPreferences{});
    EXPECT_EQ(rig.defaults.data(WindowExtrasPreferences::storageKey), QByteArray("[1, 2]"));
    EXPECT_FALSE(controller.isMonitoring());

    ExtrasRig stored;
    stored.defaults.setValue(WindowExtrasPreferences::storageKey,
                             QByteArray(R"({"greenButtonPalette": true, "peek": 25.5})"));
    // make() has to come first, since the lines below use the controller it creates. Keys absent
    // from the stored object are no error here.
    EXPECT_TRUE(stored.make().preferences().greenButtonPalette);
    EXPECT_EQ(stored.controller->preferences().peek, 25.5);
    EXPECT_TRUE(stored.controller->isMonitoring());
}

TEST(WindowExtrasControllerTest, ATuckLeavesAPeekOnTheScreenAndBringBackRestoresTheFrame) {
    ExtrasRig rig;
    rig.windows.addWindow(window(1, 200, {100, 100, 600, 400}));
    rig.windows.addWindow(window(2, 201, {300, 200, 800, 500}));
    WindowExtrasController& controller = rig.make();
    rig.await([&](auto done) {
        controller.tuckWindow({1, "Files", "Window 1", 200, QRectF(100, 100, 600, 400)}, TuckEdge::left,
                              done);
    });
    // The window is 600 wide and starts at -590, so 10 points stay visible at the left edge.
    EXPECT_EQ(rig.frameOf(1), QRect(-590, 100, 600, 400));
    rig.await([&](auto done) {
        controller.tuckWindow({2, "Files", "Window 2", 201, QRectF(300, 200, 800, 500)}, TuckEdge::right,
                              done);
    });
    // On the right the visible strip starts at 1440 - 10 = 1430, whatever the width.
    EXPECT_EQ(rig.frameOf(2).x(), 1430);
    ASSERT_EQ(controller.tucked().size(), 2);
    EXPECT_EQ(controller.tucked()[0].appName, "Files");
    EXPECT_EQ(controller.tucked()[0].title, "Window 1");
    // The hint names the edge of the latest tuck, not that of the first.
    EXPECT_EQ(controller.message(), "Push the pointer against the right edge to bring it back.");
    EXPECT_TRUE(controller.isTickerRunning());
    // A crash now must not strand them: both are in the settings with their frames from before.
    const QJsonDocument stored =
        QJsonDocument::fromJson(*rig.defaults.data(WindowExtrasController::tuckedKey));
    ASSERT_EQ(stored.array().size(), 2);
    // The record holds the x from before the tuck, 100, and not -590; otherwise a restart could
    // not restore the window.
    EXPECT_EQ(stored.array()[0].toObject().value("original").toObject().value("x").toInt(), 100);

    rig.await([&](auto done) { controller.bringAllBack(done); });
    EXPECT_EQ(rig.frameOf(1), QRect(100, 100, 600, 400));
    EXPECT_EQ(rig.frameOf(2), QRect(300, 200, 800, 500));
    EXPECT_TRUE(controller.tucked().isEmpty());
    EXPECT_EQ(controller.message(), std::nullopt);
    // Once nothing is tucked the key is removed altogether, not left behind with an empty list.
    EXPECT_FALSE(rig.defaults.data(WindowExtrasController::tuckedKey).has_value());
    // The ticker may stop a little after the request reports its end, so this is waited for and
    // not checked at once.
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return !controller.isTickerRunning(); }, 500)) << "waited 500 ms for !controller.isTickerRunning()";
}

TEST(WindowExtrasControllerTest, AWindowLargerThanTheAreaIsFittedFirstAndGetsItsSizeBack) {
    ExtrasRig rig;
    rig.windows.addWindow(window(1, 200, {0, 0, 1600, 1000}));
    // tuckFocusedWindow takes no window argument and goes by the focus, so one has to be active.
    rig.windows.setActiveWindow(1);
    WindowExtrasController& controller = rig.make();
    rig.await([&](auto done) { controller.tuckFocusedWindow(TuckEdge::right, done); });
    // The window is cut to the usable 1440 by 875 and moved to y 25, then tucked at 1430. The size
    // from before the fitting is what bringBack must return to.
    EXPECT_EQ(rig.frameOf(1), QRect(1430, 25, 1440, 875));
    rig.await([&](auto done) { controller.bringBack(controller.tucked().first(), done); });
    EXPECT_EQ(rig.frameOf(1), QRect(0, 0, 1600, 1000));
}

TEST(WindowExtrasControllerTest, RefusalsSayWhyAndLeaveTheWindowWhereItWas) {
    ExtrasRig rig;
    rig.windows.setDisplays({DisplayArea{1, {0, 0, 1440, 900}, {0, 25, 1440, 875}},
                             DisplayArea{2, {1440, 0, 1920, 1080}, {1440, 0, 1920, 1080}}});
    // This window can't leave the rectangle covering both displays, 3360 by 1080, so a move to a
    // negative x never takes hold.
    rig.windows.addWindow(window(1, 200, {100, 100, 600, 400}, "Stubborn"),
                          {FakeWindowSystem::Behaviour::Mode::clamps, 0ms, QRect(0, 0, 3360, 1080)});
    WindowExtrasController& controller = rig.make();
    const WindowSnapshot snapshot{1, "Stubborn", "Window 1", 200, QRectF(100, 100, 600, 400)};

    // The second display starts at 1440, right where the first ends, so the right side is refused
    // before the window's own behaviour matters.
    rig.await([&](auto done) { controller.tuckWindow(snapshot, TuckEdge::right, done); });
    EXPECT_EQ(controller.message(),
              "Another display is on that side, so the window would just move onto it. Try the other side.");
    rig.await([&](auto done) { controller.tuckWindow(snapshot, TuckEdge::left, done); });
    EXPECT_EQ(controller.message(), "Stubborn keeps its windows on the screen, so it can't be tucked away.");
    // The failed attempt on the left must leave the window at its starting frame, not at wherever
    // the clamping put it.
    EXPECT_EQ(rig.frameOf(1), QRect(100, 100, 600, 400));
    EXPECT_TRUE(controller.tucked().isEmpty());

    // No window with id 9 was ever added; the snapshot describes one that has gone.
    rig.await([&](auto done) {
        controller.tuckWindow({9, "Gone", "", 300, QRectF(0, 0, 10, 10)}, TuckEdge::left, done);
    });
    EXPECT_EQ(controller.message(), "That window can't be found any more.");
    // Nothing was made active in this test, so there is no focused window to take.
    rig.await([&](auto done) { controller.tuckFocusedWindow(TuckEdge::left, done); });
    EXPECT_EQ(controller.message(), "Click the window you want to tuck away first.");
    // Availability is asked for before the window is tried: the same request to the left now gives
    // this message and not the one about staying on the screen.
    controller.setIsAvailable([] { return false; });
    rig.await([&](auto done) { controller.tuckWindow(snapshot, TuckEdge::left, done); });
    EXPECT_EQ(controller.message(), "Turn on window controls first. Tucking needs an X11 session with an EWMH window manager.");
}

TEST(WindowExtrasControllerTest, TheThirteenthTuckIsRefusedAndATuckedWindowIsNotTuckedTwice) {
    ExtrasRig rig;
    // Each window has its own pid, 201 to 213, and its own y, so no two of them can be confused.
    for (quint32 id = 1; id <= 13; ++id)
        rig.windows.addWindow(window(id, 200 + id, {200, 100 + int(id), 400, 300}));
    WindowExtrasController& controller = rig.make();
    for (quint32 id = 1; id <= 12; ++id)
        rig.await([&](auto done) { controller.tuckElement(id, 200 + id, TuckEdge::left, done); });
    EXPECT_EQ(controller.tucked().size(), 12);
    // Window 1 is already tucked at the left. Asking for the right edge must neither add a second
    // record nor leave the callback uncalled.
    rig.await([&](auto done) { controller.tuckElement(1, 201, TuckEdge::right, done); });
    EXPECT_EQ(controller.tucked().size(), 12);
    rig.await([&](auto done) { controller.tuckElement(13, 213, TuckEdge::left, done); });
    EXPECT_EQ(controller.message(), "Twelve tucked windows at most.");
    // The refused window keeps its x of 200, so the limit is checked before anything moves.
    EXPECT_EQ(rig.frameOf(13).x(), 200);
}

TEST(WindowExtrasControllerTest, PushingAgainstTheEdgeRevealsAndMovingAwayHidesAgain) {
    ExtrasRig rig;
    rig.windows.addWindow(window(1, 200, {100, 100, 600, 400}));
    WindowExtrasController& controller = rig.make();
    rig.await([&](auto done) { controller.tuckElement(1, 200, TuckEdge::left, done); });
    // The pointer touches the left edge at y 300, within the 100 to 500 that the tucked window
    // covers.
    rig.input.setPointer({0, 300});
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return rig.frameOf(1).x() == 0; }, 1000)) << "waited 1000 ms for rig.frameOf(1).x() == 0";
    EXPECT_TRUE(controller.tucked().first().revealed);
    // Revealing also activates the window, and does so after the moves, as it is the last request.
    EXPECT_EQ(rig.windows.requests().last().kind, FakeWindowSystem::Request::Kind::activate);

    // The button goes down before the pointer leaves. In the other order, ticks in between could
    // count the pointer as away and hide the window.
    rig.input.setPressed(true);
    rig.input.setPointer({1000, 800});
    // Nothing is expected to happen, so there is no condition to wait for; 120 ms covers many
    // ticks of 5 ms.
    QTest::qWait(120);
    EXPECT_EQ(rig.frameOf(1).x(), 0) << "a held button keeps the window revealed";
    rig.input.setPressed(false);
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return rig.frameOf(1).x() == -590; }, 1000)) << "waited 1000 ms for rig.frameOf(1).x() == -590";
    EXPECT_FALSE(controller.tucked().first().revealed);
}

TEST(WindowExtrasControllerTest, WithRevealOffTheEdgeDoesNothingAndTheSuccessSaysNothing) {
    ExtrasRig rig;
    rig.defaults.setValue(WindowExtrasPreferences::storageKey, QByteArray(R"({"revealAtEdge": false})"));
    rig.windows.addWindow(window(1, 200, {100, 100, 600, 400}));
    WindowExtrasController& controller = rig.make();
    rig.await([&](auto done) { controller.tuckElement(1, 200, TuckEdge::left, done); });
    // After a tuck the message normally tells the user to push against the edge. With revealing
    // off that advice would be wrong, so there is none.
    EXPECT_EQ(controller.message(), std::nullopt);
    rig.input.setPointer({0, 300});
    // About twelve ticks pass with the pointer at the edge, enough for a reveal to show if one
    // were started.
    QTest::qWait(60);
    EXPECT_EQ(rig.frameOf(1).x(), -590);
}

TEST(WindowExtrasControllerTest, ARevealedWindowDraggedAwayIsNoLongerTuckedAndStaysPut) {
    ExtrasRig rig;
    rig.windows.addWindow(window(1, 200, {100, 100, 600, 400}));
    WindowExtrasController& controller = rig.make();
    rig.await([&](auto done) { controller.tuckElement(1, 200, TuckEdge::left, done); });
    rig.input.setPointer({0, 300});
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return rig.frameOf(1).x() == 0; }, 1000)) << "waited 1000 ms for rig.frameOf(1).x() == 0";
    // Moves the revealed window from 0, 100 to 400, 300 behind the controller's back, as a drag
    // would. The ticker has to notice it and drop the record without sliding the window back.
    rig.windows.setFrame(1, {400, 300, 600, 400});
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return controller.tucked().isEmpty(); }, 1000)) << "waited 1000 ms for controller.tucked().isEmpty()";
    EXPECT_EQ(rig.frameOf(1), QRect(400, 300, 600, 400));
}

TEST(WindowExtrasControllerTest, RestoringAllAtOnceAndLeftoversOfACrashedRunGoBack) {
    ExtrasRig rig;
    rig.windows.addWindow(window(1, 200, {100, 100, 600, 400}));
    rig.windows.addWindow(window(2, 201, {50, 60, 300, 200}));
    rig.make();
    rig.await([&](auto done) { rig.controller->tuckElement(1, 200, TuckEdge::left, done); });
    rig.await([&](auto done) { rig.controller->tuckElement(2, 201, TuckEdge::right, done); });
    // The process ends without quitting: the records stay in the settings.
    const QByteArray stored = *rig.defaults.data(WindowExtrasController::tuckedKey);
    rig.controller.reset();
    rig.defaults.setValue(WindowExtrasController::tuckedKey, stored);
    rig.windows.addWindow(window(2, 999, rig.frameOf(2))); // the id now belongs to another process
    // Leftovers are handled while the controller is being created, so the frames can be checked at
    // once. Window 1 matches its record and goes back; window 2 has another pid and must not be
    // moved to 50, 60.
    rig.make();
    EXPECT_EQ(rig.frameOf(1), QRect(100, 100, 600, 400));
    EXPECT_NE(rig.frameOf(2).topLeft(), QPoint(50, 60));
    // The records are cleared even though one of them could not be used, so the next start won't
    // try it again.
    EXPECT_FALSE(rig.defaults.data(WindowExtrasController::tuckedKey).has_value());

    rig.await([&](auto done) { rig.controller->tuckElement(1, 200, TuckEdge::left, done); });
    // This call takes no callback: the window must be back in place by the time it returns.
    rig.controller->restoreAllInstantly();
    EXPECT_EQ(rig.frameOf(1), QRect(100, 100, 600, 400));
    EXPECT_TRUE(rig.controller->tucked().isEmpty());
}

TEST(WindowExtrasControllerTest, TuckGeometry) {
    const QList<QRect> screens{{0, 0, 1440, 900}, {1440, 0, 1920, 1080}, {0, 900, 1440, 900}};
    EXPECT_TRUE(WindowExtrasController::anotherDisplayOnSide(TuckEdge::right, screens, screens[0]));
    EXPECT_FALSE(WindowExtrasController::anotherDisplayOnSide(TuckEdge::left, screens, screens[0]));
    // The other display starts 41 points beyond the edge at 1440, which is too far to count as a
    // neighbour.
    EXPECT_FALSE(WindowExtrasController::anotherDisplayOnSide(
        TuckEdge::right, {{0, 0, 1440, 900}, {1481, 0, 800, 600}}, QRect(0, 0, 1440, 900)));
    // Shown at the left, x becomes 0 and y rises from 10 to 25, the top of the usable area; the
    // size stays.
    EXPECT_EQ(WindowExtrasController::shownFrame(TuckEdge::left, {300, 10, 500, 400}, {0, 25, 1440, 875}),
              QRect(0, 25, 500, 400));
    // x is 1440 - 500 = 940. A y of 700 would put the bottom at 1100, so it is pulled up to 900 -
    // 400 = 500.
    EXPECT_EQ(WindowExtrasController::shownFrame(TuckEdge::right, {300, 700, 500, 400}, {0, 25, 1440, 875}),
              QRect(940, 500, 500, 400));
}

TEST(WindowExtrasControllerTest, AShiftRightClickOnATitleBarOpensThePaletteAndASecondOneClosesIt) {
    ExtrasRig rig;
    const platform::InputModifiers shift{platform::InputModifiers::shift};
    rig.defaults.setValue(WindowExtrasPreferences::storageKey, QByteArray(R"({"greenButtonPalette": true})"));
    rig.windows.addWindow(window(1, 200, {100, 100, 600, 400}));
    rig.windows.addWindow(window(5, ownPid, {900, 100, 300, 300}, "TALVORN"));
    WindowExtrasController& controller = rig.make();
    QList<std::pair<WindowArrangement, WindowSnapshot>> arranged;
    // The handler only records the choice, so no window moves and the arguments can be checked
    // later.
    controller.setArrange([&](WindowArrangement a, const WindowSnapshot& s) { arranged.append({a, s}); });

    // Ten points below the top of window 5, the same depth that opens the palette on window 1
    // further down; only the owner differs.
    rig.input.setPointer({950, 110});
    rig.input.send({InputEvent::Kind::rightMouseDown, 0, shift, false});
    EXPECT_EQ(controller.palette(), nullptr) << "never on this application's own windows";
    rig.input.setPointer({300, 300});
    rig.input.send({InputEvent::Kind::rightMouseDown, 0, shift, false});
    EXPECT_EQ(controller.palette(), nullptr) << "only from the title bar";

    // Now 10 points below the top of window 1, where the earlier click was 200 below it.
    rig.input.setPointer({300, 110});
    rig.input.send({InputEvent::Kind::rightMouseDown, 0, {}, false});
    EXPECT_EQ(controller.palette(), nullptr) << "a plain right click is the window manager's menu";
    rig.input.send({InputEvent::Kind::rightMouseDown, 0, shift, false});
    ASSERT_NE(controller.palette(), nullptr);
    // The sums give 278, 138: 38 below the top of the window and 22 to the left of the pointer.
    EXPECT_EQ(controller.palette()->pos(), QPoint(288 - 10, 100 + 32 + 6));
    auto* view = controller.palette()->findChild<WindowPaletteView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->headerText(), "Files");
    rig.input.send({InputEvent::Kind::rightMouseDown, 0, shift, false});
    EXPECT_EQ(controller.palette(), nullptr);

    rig.input.send({InputEvent::Kind::rightMouseDown, 0, shift, false});
    ASSERT_NE(controller.palette(), nullptr);
    // The palette closes at once, but the handler may be called later, so the test waits for it.
    controller.choose(WindowPaletteChoice::arrange(WindowArrangement::leftHalf));
    EXPECT_EQ(controller.palette(), nullptr);
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return arranged.size() == 1; }, 500)) << "waited 500 ms for arranged.size() == 1";
    EXPECT_EQ(arranged[0].first, WindowArrangement::leftHalf);
    EXPECT_EQ(arranged[0].second.windowID, 1u);
    // The handler gets the window the palette was opened on, with its current bounds.
    EXPECT_EQ(arranged[0].second.bounds, QRectF(100, 100, 600, 400));
}

TEST(WindowExtrasControllerTest, ThePaletteClosesWhenThePointerStaysAwayAndWhenSwitchedOff) {
    ExtrasRig rig;
    rig.defaults.setValue(
        WindowExtrasPreferences::storageKey,
        QByteArray(R"({"greenButtonPalette": true, "paletteTrigger": "rest", "triggerVersion": 2})"));
    rig.windows.addWindow(window(1, 200, {100, 100, 600, 400}));
    WindowExtrasController& controller = rig.make();
    rig.input.setPointer({300, 110});
    rig.input.send({InputEvent::Kind::mouseMoved, 0, {}, false});
    // A move onto the title bar starts the wait and opens nothing yet. This has to be checked
    // before the 30 ms are over.
    EXPECT_TRUE(controller.isRestWaitPending());
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return controller.palette() != nullptr; }, 1000)) << "waited 1000 ms for controller.palette() != nullptr";
    // Straight down into the palette keeps it open.
    rig.input.setPointer({290, 150});
    // A pause of fixed length, since the palette staying open is the absence of an event.
    QTest::qWait(100);
    EXPECT_NE(controller.palette(), nullptr);
    // Far from both the title bar and the palette, so the palette must close without a click.
    rig.input.setPointer({1200, 800});
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return controller.palette() == nullptr; }, 1000)) << "waited 1000 ms for controller.palette() == nullptr";

    rig.input.setPointer({300, 110});
    rig.input.send({InputEvent::Kind::mouseMoved, 0, {}, false});
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return controller.palette() != nullptr; }, 1000)) << "waited 1000 ms for controller.palette() != nullptr";
    // A copy with one flag changed, so the other settings stay as they were.
    WindowExtrasPreferences off = controller.preferences();
    off.greenButtonPalette = false;
    controller.publishPreferences(off);
    // After the new settings are published and the monitor refreshed, an open palette must already
    // be gone, with no wait.
    controller.refreshMonitor();
    EXPECT_EQ(controller.palette(), nullptr);
    EXPECT_FALSE(controller.isMonitoring());
}

TEST(WindowExtrasControllerTest, ThePaletteStaysFourPointsInsideTheScreen) {
    const QList<std::pair<QRect, QRect>> screens{{{0, 0, 1440, 900}, {0, 25, 1440, 875}}};
    // Below the anchor there is no room for a height of 200, so the origin is held at 1174, 696,
    // four points from the right and bottom edges.
    EXPECT_EQ(WindowExtrasController::paletteOrigin({1420, 860, 20, 30}, {262, 200}, screens),
              QPoint(1440 - 262 - 4, 900 - 200 - 4));
    // At the left x is raised from 2 or less to 4. There is room below, so y is 30 + 30 + 6 = 66,
    // six points under the anchor.
    EXPECT_EQ(WindowExtrasController::paletteOrigin({2, 30, 20, 30}, {262, 200}, screens), QPoint(4, 66));
}
