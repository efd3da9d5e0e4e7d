/*
 * Checks smooth and redirected wheel scrolling from the inside out. SmoothScroll splits a line
 * into shrinking steps, MouseScrollTap reverses, redirects or glides the motions it takes from the
 * wheel devices, and MouseScrollController decides whether the driver's natural scrolling is
 * enough or the mice must be taken over. The controller tests also cover missing access, a
 * takeover that ends by itself and the repeated attempts that follow.
 */
#include "TALVORN/devices/input/MouseScrollController.h"
#include "TALVORN/devices/input/MouseScrollTap.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakePointerDevices.h"
#include "platform/testing/FakeWheelDevices.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <QTest>
#include <numeric>

namespace talvorn {
namespace {

using platform::KeyModifier;
using platform::WheelMotion;
using State = MouseScrollController::State;

// One detent down, as a wheel without fine steps reports it.
constexpr WheelMotion detentDown{-1, 0, -120, 0};

// One line is 46 pixels. The expected steps fit a fifth of what is pending, rounded down but at
// least one: 46 gives 9, the remaining 37 give 7, then 30 give 6, and the last nine pixels go one
// by one.
TEST(SmoothScrollTest, OneLineGlidesInSeventeenShrinkingStepsAndATurnDropsWhatWasPending) {
    SmoothScroll glide;
    glide.add(1, 0);
    QList<int> steps;
    while (const auto step = glide.step()) {
        EXPECT_EQ(step->second, 0);
        steps.append(step->first);
    }
    EXPECT_EQ(steps, (QList<int>{9, 7, 6, 4, 4, 3, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(std::accumulate(steps.begin(), steps.end(), 0), 46);

    // Two steps of one line down, then one up: the up step glides alone.
    glide.add(-1, 0);
    glide.add(-1, 0);
    EXPECT_EQ(glide.pendingY, -92);
    glide.step();
    glide.add(1, 0);
    // The rest of the downward glide is dropped, not offset: added up, 46 would have left the sum
    // below zero and the page still moving down.
    EXPECT_EQ(glide.pendingY, 46);
    // The other axis keeps its own.
    glide.add(0, 2);
    // Goes the same way as the pending 46, so it adds up to 92 and leaves the sideways 92 alone.
    glide.add(1, 0);
    EXPECT_EQ(glide.pendingX, 92);
    EXPECT_EQ(glide.pendingY, 92);
}

TEST(MouseScrollTapTest, ReversingComesBeforeSidewaysAndSidewaysNeedsEveryKeyOfItsSet) {
    using S = MouseScrollTap::Settings;
    // Settings are listed as vertical reversed, horizontal reversed, smooth and the sideways keys;
    // a motion as vertical and horizontal detents, then both in fine units, 120 to a detent. In
    // the last case down (-1) is first reversed to up (1), and up sent sideways is left (-1).
    const struct {
        const char* name;
        S settings;
        platform::KeyModifiers held;
        WheelMotion expected;
    } cases[] = {
        {"nothing asked", {false, false, false, {}}, {}, detentDown},
        {"both reversed", {true, true, false, {}}, {}, {1, 0, 120, 0}},
        {"only the side wheel reversed", {false, true, false, {}}, {}, detentDown},
        {"Alt held: down goes right", {false, false, false, KeyModifier::alt}, KeyModifier::alt, {0, 1, 0, 120}},
        {"Alt and Shift held: still sideways", {false, false, false, KeyModifier::alt},
         KeyModifier::alt | KeyModifier::shift, {0, 1, 0, 120}},
        {"the key not held", {false, false, false, KeyModifier::alt}, KeyModifier::control, detentDown},
        {"reversed, then sideways: left", {true, true, false, KeyModifier::super}, KeyModifier::super, {0, -1, 0, -120}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MouseScrollTap::transform(detentDown, c.settings, c.held), c.expected) << c.name;
    // A tilt to the right with both reversed goes left.
    EXPECT_EQ(MouseScrollTap::transform({0, 1, 0, 120}, {true, true, false, {}}, {}), (WheelMotion{0, -1, 0, -120}));
}

TEST(MouseScrollTapTest, AGlidingStepIsHeldBackAndSentOnInSmallStepsThatMakeOneDetent) {
    platform::FakeWheelDevices devices;
    MouseScrollTap tap(&devices);
    tap.setSettings({false, false, true, {}});
    ASSERT_TRUE(tap.start({}));
    EXPECT_TRUE(tap.running());
    EXPECT_EQ(devices.scroll(detentDown), std::nullopt) << "the step itself never reaches the desktop";
    // Waits for the seventeen steps of one line's glide; the pause after it would reveal a surplus
    // one, which the exact count below then catches.
    ASSERT_TRUE(testing::waitUntil([&] { return devices.posted().size() >= 17; }, 3000));
    // Nothing more comes once the glide is over.
    QTest::qWait(60);
    const QList<WheelMotion> posted = devices.posted();
    ASSERT_EQ(posted.size(), 17);
    int fine = 0;
    int detents = 0;
    for (const WheelMotion& motion : posted) {
        EXPECT_LT(motion.verticalHiRes, 0) << "every small step goes down";
        EXPECT_EQ(motion.horizontalHiRes, 0);
        fine += motion.verticalHiRes;
        detents += motion.vertical;
    }
    // Pixels are scaled to fine units, so the first 9 of 46 give 9 * 120 / 46, cut to 23. The
    // fractions cut off must be carried along, or the sum would fall short of 120.
    EXPECT_EQ(fine, -120);
    EXPECT_EQ(detents, -1) << "legacy clients see the whole detent once";
    EXPECT_EQ(posted.front().verticalHiRes, -23) << "9 of 46 pixels";

    tap.stop();
    EXPECT_FALSE(devices.filtering());
    EXPECT_EQ(devices.scroll(detentDown), detentDown) << "let go: the wheel is the desktop's again";
}

// Holds the store and the fakes for the controller tests. Each test declares it before its
// controller, so it is destroyed later and the controller's pointers stay valid.
struct TakeoverFixture {
    TakeoverFixture() {
        pointers.add({{3, QStringLiteral("Logitech USB Mouse"), false}, std::nullopt, std::nullopt, false, false, QList<quint8>{0}});
    }
    QList<quint8> natural() { return pointers.device(3)->naturalScrolling.value(); }

    platform::FakeDefaults defaults;
    platform::FakePointerDevices pointers;
    platform::FakeWheelDevices wheels;
};

TEST(MouseScrollControllerTest, WhatNeedsTheMiceTakenOverWaitsForAccessAndStartsOnceItIsGranted) {
    TakeoverFixture f;
    const QString missing = QStringLiteral("TALVORN may not write /dev/uinput, which it sends the changed wheel through.");
    f.wheels.setAccessProblem(missing);
    MouseScrollController controller({f.defaults, &f.pointers, &f.wheels});
    // Reversing up and down alone is beyond the driver's setting, which turns both directions, so
    // the controller has to ask for the mice.
    controller.update({.enabled = true, .reverseHorizontal = false});
    EXPECT_EQ(controller.state(), State::needsAccess);
    EXPECT_EQ(controller.accessProblem(), missing);
    EXPECT_EQ(f.natural(), QList<quint8>{1}) << "meanwhile the driver turns what it can";
    EXPECT_FALSE(f.wheels.filtering());

    // Granted: the next look takes the mice over, and the driver's turning is undone.
    f.wheels.setAccessProblem(std::nullopt);
    // Access is looked for again at a fixed interval, so the limit is one interval plus 1.5
    // seconds of slack.
    ASSERT_TRUE(testing::waitUntil([&] { return controller.state() == State::working; },
                                   int(MouseScrollController::accessPollInterval.count()) + 1500));
    EXPECT_FALSE(controller.accessProblem());
    EXPECT_TRUE(f.wheels.filtering());
    EXPECT_EQ(f.natural(), QList<quint8>{0});
    EXPECT_EQ(f.wheels.scroll(detentDown), (WheelMotion{1, 0, 120, 0})) << "up and down only";
    EXPECT_EQ(f.wheels.scroll({0, 1, 0, 120}), (WheelMotion{0, 1, 0, 120}));

    // Sideways is a setting of the running takeover.
    controller.update({.enabled = true, .reverseHorizontal = false, .sideways = SidewaysKey::control});
    // Still one: the new key reached the running takeover without letting go of the mice.
    EXPECT_EQ(f.wheels.takeovers(), 1);
    // Shows the order of the two steps, as only up and down is reversed: down becomes up, then
    // left. Sent sideways first, it would be right and stay so.
    EXPECT_EQ(f.wheels.scroll(detentDown, KeyModifier::control), (WheelMotion{0, -1, 0, -120})) << "turned, then sideways";

    // Back to both directions: the driver does it, and the mice are let go.
    controller.update({.enabled = true});
    EXPECT_EQ(controller.state(), State::working);
    EXPECT_FALSE(f.wheels.filtering());
    EXPECT_EQ(f.natural(), QList<quint8>{1});
}

TEST(MouseScrollControllerTest, ATakeoverThatEndsByItselfIsReportedAndTriedAgain) {
    TakeoverFixture f;
    MouseScrollController controller({f.defaults, &f.pointers, &f.wheels});
    // Both directions could be left to the driver, but gliding can't, so this setting forces a
    // takeover.
    controller.update({.enabled = true, .smooth = true});
    ASSERT_EQ(controller.state(), State::working);
    const QString stalled = QStringLiteral("Reading the mouse stalled, so TALVORN let go of it.");
    f.wheels.end(stalled);
    ASSERT_TRUE(testing::waitUntil([&] { return controller.state() == State::needsAccess; }, 1000));
    // The reason is kept apart from access problems, so the page can report it without asking for
    // permissions.
    EXPECT_EQ(controller.problem(), stalled);
    EXPECT_FALSE(controller.accessProblem()) << "not a matter of access: no card";
    ASSERT_TRUE(testing::waitUntil([&] { return controller.state() == State::working; },
                                   int(MouseScrollController::accessPollInterval.count()) + 1500));
    EXPECT_EQ(f.wheels.takeovers(), 2);

    // No mouse at all: said so, and no access card.
    f.wheels.setNoMice(true);
    // Switching off and on again forces a new attempt, which then finds no mouse.
    controller.setEnabled(false);
    controller.update({.enabled = true, .smooth = true});
    EXPECT_EQ(controller.problem(), QStringLiteral("No mouse with a wheel is connected."));
    EXPECT_FALSE(controller.accessProblem());
}

} // namespace
} // namespace talvorn
