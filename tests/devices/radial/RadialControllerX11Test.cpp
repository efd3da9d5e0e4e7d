/*
 * Runs a RadialController on a live X display, with a second X client pressing the keys and moving
 * the pointer as a user would. Events reach the controller through the XCB dispatcher and
 * GlobalInputXcb, and a callback records the commands it asks for. The ring is enabled and given
 * two slices before input is sent, and the test then polls for the ring's state, since events
 * arrive some time after they are sent.
 */
#include "TALVORN/devices/radial/RadialController.h"

#include "platform/input/GlobalInputXcb.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/x11/XcbEventDispatcher.h"
#include "tests/devices/radial/RadialTestSupport.h"
#include "tests/support/OtherXClient.h"
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

constexpr xcb_keysym_t altRight = 0xffea;
constexpr xcb_keysym_t escape = 0xff1b;

// The user's own keys and pointer through the X server, the ring's listener on the session's real events.
TEST(RadialControllerX11Test, HoldingRightAltOpensTheRingAtThePointerReleaseRunsTheLitSliceAndEscapeCloses) {
    TALVORN_REQUIRE_X_SERVER();
    auto x = platform::XcbEventDispatcher::open(*testing::xDisplay());
    ASSERT_TRUE(x.has_value());
    platform::GlobalInputXcb input(*x);
    ASSERT_TRUE(input.canMonitor());
    platform::FakeDefaults defaults;
    RadialController radial(testing::radialTestDependencies(defaults, input));
    QList<RadialCommand> performed;
    radial.perform = [&](RadialCommand command) { performed.append(command); };
    radial.setListening(true);
    radial.update([](RadialPreferences& preferences) {
        preferences.enabled = true;
        preferences.menus = {RadialMenu{QUuid::createUuid(), std::nullopt, std::nullopt,
                                        {RadialItem::fromCommand(RadialCommand::lockScreen),
                                         RadialItem::fromCommand(RadialCommand::keepAwake)}}};
    });
    testing::OtherXClient user;
    const auto warp = [&](QPoint point) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(user.connection())).data;
        xcb_warp_pointer(user.connection(), XCB_NONE, screen->root, 0, 0, 0, 0, qint16(point.x()), qint16(point.y()));
        user.sync();
    };
    // The pointer has to rest here before the key goes down, because the ring's centre is compared
    // with this exact point below.
    warp({500, 400});
    QTest::qWait(50);

    QElapsedTimer held;
    held.start();
    user.key(altRight, true);
    user.sync();
    ASSERT_TRUE(testing::waitUntil([&] { return radial.isShown(); }, 3000)) << "the ring opening";
    EXPECT_GE(held.elapsed(), 200) << "not before the hold delay";
    EXPECT_EQ(radial.ringCenter(), QPointF(500, 400));
    // Towards the top slice: it lights; letting go runs it.
    warp({500, 320});
    // The pointer is now 80 pixels above the centre, which is enough to light slice 0.
    ASSERT_TRUE(testing::waitUntil([&] { return radial.state().hovered == 0; }, 2000)) << "slice 0 lit";
    user.key(altRight, false);
    user.sync();
    ASSERT_TRUE(testing::waitUntil([&] { return !performed.isEmpty(); }, 2000)) << "the slice running";
    EXPECT_FALSE(radial.isShown());
    EXPECT_EQ(performed, QList{RadialCommand::lockScreen});

    // Escape while it is open closes it and runs nothing.
    warp({500, 400});
    user.key(altRight, true);
    user.sync();
    ASSERT_TRUE(testing::waitUntil([&] { return radial.isShown(); }, 3000));
    user.key(escape, true);
    user.key(escape, false);
    user.sync();
    EXPECT_TRUE(testing::waitUntil([&] { return !radial.isShown(); }, 2000));
    // Letting go is what ran the slice earlier, so the key is released after Escape too, with a
    // short wait for a late command. The count stays at the 1 from the first half.
    user.key(altRight, false);
    user.sync();
    QTest::qWait(150);
    EXPECT_EQ(performed.size(), 1);
}

} // namespace
} // namespace talvorn
