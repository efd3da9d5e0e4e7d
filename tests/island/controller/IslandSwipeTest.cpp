/*
 * Tests a sideways touchpad swipe over the island, from the wheel event to the picture on screen.
 * IslandPanel turns a wheel event into an IslandScroll, IslandSwipe sums a gesture's steps into at
 * most one skip, IslandController answers scrolls with track changes and a nudge, and IslandView
 * draws that nudge as a lean of the ears. Each stage is tested alone with input built by hand, so
 * a changed sign or unit has to be followed through the neighbouring tests as well.
 */
#include "TALVORN/island/controller/IslandController.h"
#include "TALVORN/island/controller/IslandPanel.h"
#include "TALVORN/island/views/IslandView.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "platform/appearance/Appearance.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeOverlayWindowing.h"
#include "tests/island/sources/QuietIsland.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPointingDevice>
#include <QWheelEvent>

namespace talvorn {
namespace {

using namespace std::chrono_literals;
using Phase = IslandSwipe::Phase;
using Skip = IslandSwipe::Skip;

// feed gives a skip only at the step that carries the gesture far enough, then nothing until a new
// gesture begins. By these rows a sum of 30 is too short and 36 is enough, so -20 and -20 skip at
// the second step. Vertical travel counts against it: 40 across skips with 10 down but not with 30
// down.
TEST(IslandSwipe, OneSkipPerGestureOnceTheFingersWentFarEnoughSideways) {
    struct Step {
        Phase phase;
        double dx;
        double dy;
        std::optional<Skip> skip;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    // In the last row the steps would sum to 60 and then 90 if the distance were kept. Neither the
    // step that ends a gesture nor a stray one after it may skip.
    const std::vector<Case> cases{
        {"far enough at once, to the right", {{Phase::began, 40, 10, Skip::previous}, {Phase::changed, 400, 0, std::nullopt}}},
        {"summed over two steps, to the left", {{Phase::began, -20, 0, std::nullopt}, {Phase::changed, -20, 0, Skip::next}}},
        {"too much up and down", {{Phase::began, 40, 30, std::nullopt}}},
        {"a new gesture skips again",
         {{Phase::began, -40, 0, Skip::next}, {Phase::ended, 0, 0, std::nullopt}, {Phase::began, 36, 0, Skip::previous}}},
        {"an ended gesture forgets its distance", {{Phase::began, 30, 0, std::nullopt}, {Phase::ended, 30, 0, std::nullopt},
                                                   {Phase::changed, 30, 0, std::nullopt}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The distance so far lives in the object between calls, so each row needs a fresh one and
        // its steps in order.
        IslandSwipe swipe;
        for (const Step& step : c.steps)
            EXPECT_EQ(swipe.feed(step.phase, step.dx, step.dy), step.skip);
    }
}

// Scroll steps on the island's window skip songs as a swipe, only while something plays.
TEST(IslandSwipe, TouchpadScrollsOnTheIslandSkipWhileMusicPlays) {
    platform::FakeContinuousClock clock;
    testing::QuietDesktop desktop;
    // Borrowed: the island receives the owning pointer from makeSurface, so this one is good only
    // while the island lives.
    testing::QuietSurface* surface = nullptr;
    // Captured by reference, so a change here shows at the next scroll without building the island
    // again.
    bool playing = true;
    QStringList skips;
    IslandController::Dependencies dependencies = testing::quietIsland(clock, desktop);
    dependencies.makeSurface = [&](IslandController&) {
        auto made = std::make_unique<testing::QuietSurface>();
        surface = made.get();
        return made;
    };
    dependencies.musicPlaying = [&] { return playing; };
    dependencies.nextTrack = [&] { skips.append(QStringLiteral("next")); };
    dependencies.previousTrack = [&] { skips.append(QStringLiteral("previous")); };
    IslandController island(std::move(dependencies), testing::runningIslandOptions());
    QCoreApplication::processEvents();
    ASSERT_TRUE(surface && surface->onScroll);
    // Returns whether the controller took the scroll, which is a separate matter from whether a
    // song was skipped.
    const auto scroll = [&](double dx, bool precise = true, bool inverted = false) {
        return surface->onScroll(IslandScroll{QPointF(dx, 0), precise, inverted});
    };

    // The content scrolls right under fingers moving left: the next song, once for the gesture.
    EXPECT_TRUE(scroll(20));
    // 20 and 20 make 40, so the skip falls on this step, and the hold of the lean is counted from
    // here.
    EXPECT_TRUE(scroll(20));
    clock.advance(50ms);
    // 50 ms is too short a pause to end the gesture, so this step is taken but cannot skip again.
    EXPECT_TRUE(scroll(60));
    EXPECT_EQ(skips, QStringList{QStringLiteral("next")});
    // The ears lean towards the fingers for a moment from the skip (the second step), then let go.
    EXPECT_EQ(island.nudge(), -IslandController::swipeNudge);
    // With the 50 ms already gone this stops 10 ms short of the hold. If the later step of 60 had
    // started the hold afresh, the lean would outlast the check for zero below.
    clock.advance(IslandController::swipeNudgeHold - 50ms - 10ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(island.nudge(), -IslandController::swipeNudge);
    clock.advance(10ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(island.nudge(), 0);
    // A pause ends the gesture; natural scrolling turns the direction round.
    clock.advance(IslandController::swipePause);
    QCoreApplication::processEvents();
    EXPECT_TRUE(scroll(40, true, true));
    EXPECT_EQ(skips, (QStringList{QStringLiteral("next"), QStringLiteral("previous")}));
    EXPECT_EQ(island.nudge(), IslandController::swipeNudge);
    // Without this pause the next step would still belong to the gesture that has already skipped.
    clock.advance(IslandController::swipePause);
    QCoreApplication::processEvents();
    EXPECT_TRUE(scroll(40));
    EXPECT_EQ(skips.last(), QStringLiteral("next"));

    // The last gesture is over and 200 is well past the distance needed, so each refusal below can
    // only come from the one condition it names.
    clock.advance(IslandController::swipePause);
    skips.clear();
    EXPECT_FALSE(scroll(200, false)) << "a mouse wheel's notches are no swipe";
    playing = false;
    EXPECT_FALSE(scroll(200)) << "taken with nothing playing";
    playing = true;
    island.open(false);
    EXPECT_FALSE(scroll(200)) << "the open island's own views scroll";
    EXPECT_TRUE(skips.isEmpty());
}

// The leftmost lit column of the left ear: where its symbol is drawn.
int leftEarInk(const QImage& image, const QRectF& island, double notchWidth) {
    // The ear ends where the notch begins: for an island at 241, 278 wide, with a notch of 190,
    // that is 241 + 44 = 285, so columns 241 to 284 are searched.
    const int right = int(island.left() + (island.width() - notchWidth) / 2);
    for (int x = int(island.left()); x < right; ++x) {
        for (int y = 0; y < int(island.height()); ++y) {
            // Both limits are needed: alpha rules out the clear surroundings, and the colour sum
            // rules out the island's dark body. Coordinates serve directly as pixel indices, which
            // presumes a device pixel ratio of 1.
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > 200 && c.red() + c.green() + c.blue() > 200)
                return x;
        }
    }
    return -1;
}

// A skip's lean springs the compact ears out and back on screen; with reduced motion they stay put.
TEST(IslandSwipe, TheCompactEarsLeanAfterASkipAndStayStillWithReducedMotion) {
    // Centred in the 760 wide view: (760 - 278) / 2 = 241. The notch width 190 in the state must
    // match the one given to leftEarInk.
    const QRectF island(241, 0, 278, 24);
    const IslandActivity song{IslandActivityKind::nowPlaying, QStringLiteral("music.note"), QStringLiteral("Song"), {}, false};
    IslandViewState state{IslandPhase::compact, {song}, std::nullopt, false, false, 190, 24, false, {}};
    IslandView view;
    view.resize(760, 60);
    view.setShape(island, 12, std::nullopt);
    view.setState(state);
    view.show();
    const int rest = leftEarInk(view.grab().toImage(), island, 190);
    ASSERT_GE(rest, 0) << "the song's symbol in the left ear";

    state.nudge = -IslandController::swipeNudge;
    view.setState(state);
    EXPECT_GT(view.shownNudge(), -IslandController::swipeNudge) << "it springs there, not jumps";
    ASSERT_TRUE(testing::waitUntil([&] { return view.shownNudge() == -IslandController::swipeNudge; }, 3000))
        << "waited for the lean to settle";
    // Measured only after the lean has settled, because a picture taken during the spring would
    // show some column in between.
    EXPECT_EQ(leftEarInk(view.grab().toImage(), island, 190), rest - 9);
    testing::writeShot(view, QStringLiteral("island-swipe-lean"));
    state.nudge = 0;
    view.setState(state);
    ASSERT_TRUE(testing::waitUntil([&] { return view.shownNudge() == 0; }, 3000)) << "waited for the way back";
    EXPECT_EQ(leftEarInk(view.grab().toImage(), island, 190), rest);

    // Set before the nudge changes, so that the view already knows of reduced motion when the lean
    // arrives.
    platform::AppearanceState still;
    still.reduceMotion = true;
    KitEnvironment::setAppearance(&view, still);
    state.nudge = IslandController::swipeNudge;
    view.setState(state);
    EXPECT_EQ(view.shownNudge(), 0);
    EXPECT_EQ(leftEarInk(view.grab().toImage(), island, 190), rest);
}

// The island's window turns a touchpad's steps into swipe steps and leaves a wheel's notches alone
// unless the controller takes them.
TEST(IslandSwipe, TheIslandsWindowPassesTouchpadStepsOnAsPreciseScrolls) {
    platform::FakeOverlayWindowing overlay;
    IslandPanel panel(IslandPanel::Dependencies{overlay, nullptr, [] { return 1080.0; }});
    std::optional<IslandScroll> seen;
    bool take = true;
    panel.onScroll = [&](const IslandScroll& scroll) {
        seen = scroll;
        return take;
    };
    // The panel can tell this device from a wheel only by its type, since the second row below
    // carries no pixel steps. It must outlive the events that point to it.
    const QPointingDevice touchpad(QStringLiteral("Test touchpad"), 4242, QInputDevice::DeviceType::TouchPad,
                                   QPointingDevice::PointerType::Finger, QInputDevice::Capability::Position | QInputDevice::Capability::Scroll,
                                   2, 0);
    struct Case {
        const char* what;
        QPoint pixels;
        QPoint angle;
        bool inverted;
        const QPointingDevice* device;
        bool precise;
        QPointF delta;
    };
    // Angles come in eighths of a degree and are divided by 8, so -120 becomes -15. In the first
    // row 240 / 8 is 30 as well, so there it is the precise flag that shows the pixel steps were
    // noticed.
    for (const Case& c : {Case{"pixel steps", {30, -4}, {240, -32}, false, QPointingDevice::primaryPointingDevice(), true, {30, -4}},
                          Case{"a touchpad's smooth steps", {}, {-120, 0}, true, &touchpad, true, {-15, 0}},
                          Case{"a wheel's notch", {}, {0, 120}, false, QPointingDevice::primaryPointingDevice(), false, {0, 15}}}) {
        SCOPED_TRACE(c.what);
        for (const bool taken : {true, false}) {
            take = taken;
            // Cleared each time, or an event that never reached the callback would pass on the
            // scroll seen before it.
            seen.reset();
            QWheelEvent event(QPointF(10, 10), QPointF(10, 10), c.pixels, c.angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                              c.inverted, Qt::MouseEventNotSynthesized, c.device);
            // Starts out refused, so acceptance afterwards can only come from the callback's
            // answer.
            event.setAccepted(false);
            QCoreApplication::sendEvent(&panel, &event);
            ASSERT_TRUE(seen);
            EXPECT_EQ(seen->precise, c.precise);
            EXPECT_EQ(seen->delta, c.delta);
            EXPECT_EQ(seen->inverted, c.inverted);
            EXPECT_EQ(event.isAccepted(), taken);
        }
    }
}

} // namespace
} // namespace talvorn
