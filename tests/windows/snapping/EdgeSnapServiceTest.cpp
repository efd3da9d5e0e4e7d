/*
 * Checks how dragging a window to a screen edge becomes a snap. The first tests call the static
 * functions of EdgeSnapService with plain geometry: a point gives a zone, and a point with
 * displays, a step and preferences gives a destination. The later ones run a whole service on a
 * fake window system and fake input through DragRig. There a press and a first drag open a
 * session, further drags read the window and choose a destination, and the release hands a request
 * to the snap handler. The service then counts as snapping until the handler's finished function
 * is called.
 */
#include "TALVORN/windows/snapping/EdgeSnapService.h"

#include "TALVORN/windows/snapping/TrackpadHaptics.h"
#include "platform/testing/FakeGlobalInput.h"
#include "platform/testing/FakeWindowSystem.h"
#include "tests/support/TestSupport.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace talvorn;
using namespace std::chrono_literals;
using A = WindowArrangement;
using Z = EdgeSnapZone;
using platform::InputEvent;
using platform::InputModifiers;

namespace {

// Fields not set here keep their defaults, and the tests lean on two of them: saved regions are
// off, and the earlier size is given back on a drag. A test that needs the opposite sets the field
// itself.
WindowManagementPreferences preferences(double threshold = 20, bool thirds = false) {
    WindowManagementPreferences p;
    p.snapThreshold = threshold;
    p.bottomEdgeThirds = thirds;
    return p;
}

const QRectF screen(0, 0, 1440, 900);
// The visible frame starts 25 below the top of the display, so 25 + 875 = 900. Zones are found
// against the full frame while destinations fill the visible one, which is why expected frames
// start at y = 25.
const QList<DisplayGeometry> oneDisplay{{1, QRectF(0, 0, 1440, 900), QRectF(0, 25, 1440, 875)}};

SavedWindowRegion region(const char* name, NormalizedWindowRegion area) {
    return {QUuid::createUuid(), QString::fromUtf8(name), std::nullopt, area};
}

} // namespace

TEST(EdgeSnapZoneHitTest, EdgesCornersAndThirds) {
    struct Case {
        QPointF point;
        double threshold;
        bool thirds;
        std::optional<Z> zone;
    };
    // The rows sit on both sides of each limit. With a threshold of 20, x = 1420 is exactly 20
    // from the right edge and counts, while 1419 is 21 away and does not. On the left edge the
    // corner reaches down to y = 80, and 81 is already the side. The bottom is split at 1440 / 3 =
    // 480 and at 960, and both of those points belong to the centre third. With thirds off, the
    // bottom between its corners has no zone.
    const std::vector<Case> table{
        {{10, 80}, 20, false, Z::topLeft},
        {{10, 81}, 20, false, Z::left},
        {{80, 5}, 20, false, Z::topLeft},
        {{1420, 500}, 20, false, Z::right},
        {{1419, 500}, 20, false, std::nullopt},
        {{1435, 850}, 20, false, Z::bottomRight},
        {{700, 5}, 20, false, Z::top},
        {{700, 895}, 20, false, std::nullopt},
        {{480, 895}, 20, true, Z::bottomCenter3},
        {{479, 895}, 20, true, Z::bottomLeft3},
        {{960, 895}, 20, true, Z::bottomCenter3},
        {{961, 895}, 20, true, Z::bottomRight3},
        {{700, 450}, 64, true, std::nullopt},
        {{4, 450}, 4, false, Z::left},
        {{70, 4}, 4, false, Z::topLeft},
    };
    for (const Case& c : table)
        EXPECT_EQ(EdgeSnapService::zone(c.point, screen, preferences(c.threshold, c.thirds)), c.zone)
            << c.point.x() << "," << c.point.y();
}

TEST(EdgeSnapDestinationTest, StepsWrapAroundTheZonesSizesBothWays) {
    // Left offers three sizes, so step 4 wraps to 4 - 3 = 1, two thirds: 1440 * 2 / 3 = 960 wide.
    // The result carries the wrapped step, not the one passed in.
    const auto four = EdgeSnapService::makeDestination({5, 400}, oneDisplay, 4, preferences());
    ASSERT_TRUE(four);
    EXPECT_EQ(four->arrangement, A::leftTwoThirds);
    EXPECT_EQ(four->step, 1);
    EXPECT_EQ(four->zone, Z::left);
    EXPECT_EQ(four->frame, QRectF(0, 25, 960, 875));
    // A negative step wraps from the end: -1 becomes 2, the last of the three sizes. A plain C++
    // remainder would leave it at -1.
    const auto back = EdgeSnapService::makeDestination({5, 400}, oneDisplay, -1, preferences());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->arrangement, A::leftThird);
    EXPECT_EQ(back->step, 2);
    // The pointer at y = 3 is above the visible frame, which begins at 25, yet it still finds the
    // top zone because the hit test uses the full frame.
    EXPECT_EQ(EdgeSnapService::previewLabel(
                  *EdgeSnapService::makeDestination({700, 3}, oneDisplay, 0, preferences())),
              "Full Screen");
}

TEST(EdgeSnapDestinationTest, TheSmallestSavedRegionUnderThePointerWinsOnlyWhenRegionsAreOn) {
    WindowManagementPreferences p = preferences();
    // The point (400, 400) lies in all three regions. "Wide" covers half of the display and the
    // other two an eighth each (0.25 * 0.5), so the smaller area wins. "Small" and "Same" are
    // equal, and the one earlier in the list is taken.
    p.regions = {region("Wide", {0, 0, 0.5, 1}), region("Small", {0.25, 0.25, 0.25, 0.5}),
                 region("Same", {0.25, 0.25, 0.25, 0.5})};
    EXPECT_EQ(EdgeSnapService::makeDestination({400, 400}, oneDisplay, 0, p), std::nullopt)
        << "regions are off";
    p.snapToCustomRegions = true;
    // A region has a single size, so the step of 3 comes back as 0, and no zone is set because the
    // pointer is far from the edges.
    const auto hit = EdgeSnapService::makeDestination({400, 400}, oneDisplay, 3, p);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->arrangement, A::customRegion);
    EXPECT_EQ(hit->regionName, "Small");
    EXPECT_EQ(hit->zone, std::nullopt);
    EXPECT_EQ(hit->step, 0);
    EXPECT_EQ(EdgeSnapService::previewLabel(*hit), "Small");
}

TEST(EdgeSnapDestinationTest, NoDisplayOrAVisibleFrameWithoutAreaGivesNothing) {
    // x = 1500 is beyond the only display, which ends at 1440.
    EXPECT_EQ(EdgeSnapService::makeDestination({1500, 400}, oneDisplay, 0, preferences()), std::nullopt);
    // The pointer is in the left zone here, but a visible frame of height 0 leaves no room for a
    // window, so the result is empty rather than a frame without area.
    const QList<DisplayGeometry> flat{{1, QRectF(0, 0, 1440, 900), QRectF(0, 25, 1440, 0)}};
    EXPECT_EQ(EdgeSnapService::makeDestination({5, 400}, flat, 0, preferences()), std::nullopt);
}

namespace {

// Holds one service with everything it depends on, plus one foreign window to drag. The service is
// declared after the fakes and the haptics it is given, so it is built after them and destroyed
// before them; keep that order when adding members.
struct DragRig {
    platform::FakeWindowSystem windows;
    platform::FakeGlobalInput input;
    int taps = 0;
    // Real haptics with its functions replaced: one counts taps, and the clock moves on by 1 at
    // each reading, so no two readings are equal and no test depends on real time here.
    TrackpadHaptics haptics{[] { return true; }, [this] { ++taps; },
                            [this] {
                                return tapClock += 1;
                            }};
    double tapClock = 0;
    // 100 stands for the service's own process. The window below has pid 200 and so belongs to
    // another application.
    EdgeSnapService service{windows, input, 100, &haptics, 40ms};
    QList<EdgeSnapRequest> snaps;
    // Kept instead of being called at once, so a test can look at the service while a snap is
    // still being applied and decide when it ends.
    std::function<void()> finishSnap;
    double time = 0;
    InputModifiers held;

    DragRig() {
        platform::WindowDescription window;
        window.id = 1;
        window.pid = 200;
        window.ownerName = "Files";
        window.applicationId = "org.example.Files";
        window.frame = {400, 300, 600, 400};
        windows.addWindow(window);
        service.setOnSnap([this](const EdgeSnapRequest& request, std::function<void()> finished) {
            snaps.append(request);
            finishSnap = std::move(finished);
        });
        service.updatePreferences(preferences());
        // The fatal ASSERT macros of googletest cannot be used in a constructor, so a failure here
        // is recorded and the test goes on.
        EXPECT_TRUE(service.setMonitoring(true));
    }

    // The event carries no position, so the pointer must be placed before it is sent. Time moves
    // on by 0.05 s per event, which lets consecutive drags count as separate reads of the window.
    void send(InputEvent::Kind kind, QPointF pointer, bool escape = false) {
        input.setPointer(pointer);
        time += 0.05;
        input.send({kind, time, held, escape});
    }
    // Press on the title bar, a first small drag that starts the session, then the window follows the
    // pointer as the window manager moves it.
    void pressAndStart(QPointF press = {500, 310}) {
        send(InputEvent::Kind::leftMouseDown, press);
        send(InputEvent::Kind::leftMouseDragged, press + QPointF(1, 0));
    }
    // The window is moved before the event goes out, because the service reads the frame while
    // handling the drag. In the other order it would see the window still at its old place. The
    // size is kept, since a change of size would end the session.
    void dragTo(QPointF pointer, QPoint windowOrigin) {
        QRect frame = windows.window(1)->frame;
        frame.moveTopLeft(windowOrigin);
        windows.setFrame(1, frame);
        send(InputEvent::Kind::leftMouseDragged, pointer);
    }
};

} // namespace

TEST(EdgeSnapServiceTest, DraggingToTheLeftEdgePreviewsAndReleasingHandsTheSnapOn) {
    DragRig rig;
    rig.pressAndStart();
    EXPECT_TRUE(rig.service.hasSession());
    rig.dragTo({5, 400}, {-90, 390});
    ASSERT_TRUE(rig.service.destination());
    EXPECT_EQ(rig.service.destination()->arrangement, A::leftHalf);
    EXPECT_TRUE(rig.service.isPreviewVisible());
    // The pointer has entered one zone so far, which gives one tap.
    EXPECT_EQ(rig.taps, 1);
    rig.send(InputEvent::Kind::leftMouseUp, {5, 400});
    ASSERT_EQ(rig.snaps.size(), 1);
    // The left half is 1440 / 2 = 720 wide. The request carries two frames of the window: the one
    // from before the drag, to return to later, and the one it had when it was released.
    EXPECT_EQ(rig.snaps[0].destination.frame, QRectF(0, 25, 720, 875));
    EXPECT_EQ(rig.snaps[0].originalFrame, QRectF(400, 300, 600, 400));
    EXPECT_EQ(rig.snaps[0].window.bounds, QRectF(-90, 390, 600, 400));
    EXPECT_FALSE(rig.service.isPreviewVisible());
    EXPECT_TRUE(rig.service.isSnapping());

    rig.send(InputEvent::Kind::leftMouseDown, {500, 500});
    rig.send(InputEvent::Kind::leftMouseDragged, {501, 500});
    EXPECT_FALSE(rig.service.hasSession()) << "a press while the snap is applied starts nothing";
    rig.finishSnap();
    EXPECT_FALSE(rig.service.isSnapping());
}

TEST(EdgeSnapServiceTest, HoldingStillWalksThroughTheZonesSizesAndAnotherZoneStartsAtItsFirst) {
    DragRig rig;
    rig.pressAndStart();
    rig.dragTo({5, 400}, {-90, 390});
    // No event is sent during these waits; the steps come from time passing with the pointer at
    // rest. They go from half to two thirds to a third and back to half.
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return rig.service.destination()->arrangement == A::leftTwoThirds; }, 1000));
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return rig.service.destination()->arrangement == A::leftThird; }, 1000));
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return rig.service.destination()->arrangement == A::leftHalf; }, 1000));
    // Waiting for step 1 matters: were the step already 0, the check after the move to the top
    // could not tell a reset from a step left unchanged.
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return rig.service.destination()->step == 1; }, 1000));
    rig.dragTo({700, 3}, {300, -10});
    EXPECT_EQ(rig.service.destination()->arrangement, A::maximize);
    EXPECT_EQ(rig.service.destination()->step, 0);
}

TEST(EdgeSnapServiceTest, TheSnapModifierMustBeHeldFromThePressThroughTheRelease) {
    DragRig rig;
    WindowManagementPreferences p = preferences();
    p.snapModifier = SnapModifier::option;
    rig.service.updatePreferences(p);
    rig.pressAndStart();
    EXPECT_FALSE(rig.service.hasSession());
    // The option modifier of the preferences is matched by alt in the input event.
    rig.held = InputModifiers{InputModifiers::alt};
    rig.dragTo({5, 400}, {-90, 390});
    EXPECT_FALSE(rig.service.hasSession()) << "pressing it later in the same drag shows nothing";

    // The window goes back under the default press point, (500, 310). No release is sent in
    // between, so the new press alone has to begin a fresh drag, this time with the modifier held.
    rig.windows.setFrame(1, {400, 300, 600, 400});
    rig.pressAndStart();
    rig.dragTo({5, 400}, {-90, 390});
    EXPECT_TRUE(rig.service.isPreviewVisible());
    // Letting go of the modifier is reported by its own event, without pointer motion. It cancels
    // the snap, so the release that follows hands nothing on.
    rig.held = {};
    rig.send(InputEvent::Kind::modifiersChanged, {5, 400});
    EXPECT_FALSE(rig.service.isPreviewVisible());
    rig.send(InputEvent::Kind::leftMouseUp, {5, 400});
    EXPECT_TRUE(rig.snaps.isEmpty());
}

TEST(EdgeSnapServiceTest, EscapeAResizeOrAnExcludedApplicationNeverSnap) {
    DragRig rig;
    rig.pressAndStart();
    rig.dragTo({5, 400}, {-90, 390});
    rig.send(InputEvent::Kind::keyDown, {5, 400}, true);
    EXPECT_FALSE(rig.service.isPreviewVisible());
    rig.send(InputEvent::Kind::leftMouseUp, {5, 400});

    rig.windows.setFrame(1, {400, 300, 600, 400});
    // The press is at the lower right corner of the window, which spans 400 to 1000 by 300 to 700.
    // The pointer then moves by (40, 20) and the window grows by the same amount, as in a resize
    // from that corner.
    rig.pressAndStart({999, 699});
    rig.windows.setFrame(1, {400, 300, 640, 420});
    rig.send(InputEvent::Kind::leftMouseDragged, {1039, 719});
    EXPECT_FALSE(rig.service.hasSession()) << "a size change means a resize";

    WindowManagementPreferences p = preferences();
    // The entry is compared with the applicationId that the rig gave its window.
    p.excludedBundleIDs = {"org.example.Files"};
    rig.service.updatePreferences(p);
    rig.windows.setFrame(1, {400, 300, 600, 400});
    rig.pressAndStart();
    EXPECT_FALSE(rig.service.hasSession());
    EXPECT_TRUE(rig.snaps.isEmpty());
}

TEST(EdgeSnapServiceTest, ADragThatLeavesTheWindowInPlaceEndsAfterThirteenReads) {
    DragRig rig;
    rig.pressAndStart();
    // pressAndStart has already sent one drag, so these eleven make twelve, and the drag after the
    // loop is the thirteenth. The pointer moves while the window stays where it was, as when text
    // is being selected.
    for (int read = 0; read < 11; ++read)
        rig.send(InputEvent::Kind::leftMouseDragged, {520, 310});
    EXPECT_TRUE(rig.service.hasSession());
    rig.send(InputEvent::Kind::leftMouseDragged, {530, 310});
    EXPECT_FALSE(rig.service.hasSession());
    // Once given up, a drag stays given up: the window now moves and the pointer reaches the left
    // zone, but without a new press nothing shows.
    rig.dragTo({5, 400}, {-90, 390});
    EXPECT_FALSE(rig.service.isPreviewVisible());
}

// The window manager owns the size during its drag: the earlier size is owed at the press, counted
// as the frame before a snap, and given only once the drag has ended elsewhere.
TEST(EdgeSnapServiceTest, AnArrangedWindowDraggedAwayTakesBackItsEarlierSizeOnceReleased) {
    DragRig rig;
    QList<QRectF> restored;
    // Stands in for the memory of frames from before a snap: window 1 had a size of 300 x 200, and
    // an empty answer means there is nothing to give back.
    rig.service.setOnDragAway([](const WindowSnapshot& window) -> std::optional<QSizeF> {
        return window.windowID == 1 ? std::optional<QSizeF>(QSizeF(300, 200)) : std::nullopt;
    });
    rig.service.setOnSizeRestored([&restored](const WindowSnapshot& window) { restored.append(window.bounds); });
    rig.pressAndStart({700, 310});
    EXPECT_EQ(rig.windows.window(1)->frame, QRect(400, 300, 600, 400)) << "nothing is resized during the drag";
    rig.dragTo({5, 400}, {-140, 390});
    rig.send(InputEvent::Kind::leftMouseUp, {5, 400});
    ASSERT_EQ(rig.snaps.size(), 1);
    // The pointer keeps its share of the width. It was pressed at (700 - 400) / 600 = 0.5, so the
    // narrower frame starts at 700 - 0.5 * 300 = 550. The top stays at 300.
    EXPECT_EQ(rig.snaps[0].originalFrame, QRectF(550, 300, 300, 200));
    EXPECT_FALSE(rig.service.isRestoringSize()) << "a snap gives the window its frame";
    rig.finishSnap();

    // Dropped in the middle: the earlier size, under the same share of the pointer, once released.
    rig.windows.setFrame(1, {400, 300, 600, 400});
    rig.pressAndStart({700, 310});
    rig.dragTo({900, 510}, {600, 500});
    rig.send(InputEvent::Kind::leftMouseUp, {900, 510});
    EXPECT_TRUE(rig.snaps.size() == 1 && rig.service.isRestoringSize());
    EXPECT_EQ(rig.windows.window(1)->frame.size(), QSize(600, 400)) << "not before the window manager lets go";
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return restored.size() == 1; }, 2000));
    // The same rule at the drop: (900 - 600) / 600 = 0.5, so the left edge is 900 - 150 = 750, and
    // the top stays at 500 where the window was dropped.
    EXPECT_EQ(rig.windows.window(1)->frame, QRect(750, 500, 300, 200));
    EXPECT_EQ(restored[0], QRectF(750, 500, 300, 200));
    // The rig moves its window with setFrame, which is not counted as a request, and the snap
    // handler only records. The single request is therefore the restore.
    EXPECT_EQ(rig.windows.moveResizeRequests().size(), 1) << "the size is asked for once";

    WindowManagementPreferences p = preferences();
    // The drag-away handler is still installed and would still offer 300 x 200, so the preference
    // alone keeps the size as it is.
    p.restoresSizeOnDrag = false;
    rig.service.updatePreferences(p);
    rig.windows.setFrame(1, {400, 300, 600, 400});
    rig.pressAndStart({700, 310});
    rig.dragTo({900, 510}, {600, 500});
    rig.send(InputEvent::Kind::leftMouseUp, {900, 510});
    EXPECT_FALSE(rig.service.isRestoringSize());
    EXPECT_EQ(rig.windows.window(1)->frame.size(), QSize(600, 400));
}

TEST(EdgeSnapServiceTest, TheEarlierSizeCountsOnlyOnceTheWindowShowsIt) {
    using Mode = platform::FakeWindowSystem::Behaviour::Mode;
    const auto dropAway = [](DragRig& rig) {
        rig.service.setOnDragAway([](const WindowSnapshot&) -> std::optional<QSizeF> { return QSizeF(300, 200); });
        rig.pressAndStart({700, 310});
        rig.dragTo({900, 510}, {600, 500});
        rig.send(InputEvent::Kind::leftMouseUp, {900, 510});
    };
    DragRig late;
    bool told = false;
    late.service.setOnSizeRestored([&told](const WindowSnapshot&) { told = true; });
    // With settlesLate the request is accepted, but the window changes only when the fake's own
    // clock is advanced by 100 ms. The 150 ms of real waiting below do not move that clock, so the
    // window still has its old size then.
    late.windows.setBehaviour(1, {Mode::settlesLate, 100ms, {}});
    dropAway(late);
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return !late.windows.moveResizeRequests().isEmpty(); }, 2000));
    QTest::qWait(150);
    EXPECT_FALSE(told) << "asked is not done";
    late.windows.advance(100ms);
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return told; }, 2000));

    DragRig refusing;
    bool refusedTold = false;
    refusing.service.setOnSizeRestored([&refusedTold](const WindowSnapshot&) { refusedTold = true; });
    refusing.windows.setBehaviour(1, {Mode::refuses, 0ms, {}});
    dropAway(refusing);
    // A refusal must also bring the restore to an end, without the callback. Otherwise
    // isRestoringSize would stay true for good.
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return !refusing.service.isRestoringSize(); }, 2000));
    EXPECT_FALSE(refusedTold) << "a refused resize keeps the earlier frame remembered";
}

TEST(EdgeSnapServiceTest, MonitoringOnTwiceInstallsOneMonitorAndOffDropsEverything) {
    DragRig rig;
    // The rig has already turned monitoring on, so this is the second call.
    EXPECT_TRUE(rig.service.setMonitoring(true));
    EXPECT_EQ(rig.input.liveMonitors(), 1);
    rig.pressAndStart();
    rig.dragTo({5, 400}, {-90, 390});
    // The result tells whether monitoring is on afterwards, not whether the call worked. It is
    // false both for turning it off and, below, for input that cannot be monitored. Here it also
    // ends a drag in progress, preview included.
    EXPECT_FALSE(rig.service.setMonitoring(false));
    EXPECT_EQ(rig.input.liveMonitors(), 0);
    EXPECT_FALSE(rig.service.hasSession());
    rig.input.setCanMonitor(false);
    EXPECT_FALSE(rig.service.setMonitoring(true));
}

TEST(EdgeSnapServiceTest, AnInvalidPreferencesRecordIsIgnoredAndTheDragGoesOn) {
    DragRig rig;
    rig.pressAndStart();
    WindowManagementPreferences invalid = preferences();
    // 1000 is outside the range accepted for a threshold. The whole record is dropped, so the
    // earlier value of 20 stays and the session is untouched.
    invalid.snapThreshold = 1000;
    rig.service.updatePreferences(invalid);
    EXPECT_TRUE(rig.service.hasSession());
    EXPECT_EQ(rig.service.preferences().snapThreshold, 20);
    // A valid record is taken even in the middle of a drag, and it ends the session, so one drag
    // never mixes two sets of preferences.
    rig.service.updatePreferences(preferences(30));
    EXPECT_FALSE(rig.service.hasSession());
}
