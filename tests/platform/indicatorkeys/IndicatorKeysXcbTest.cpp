/*
 * Runs the grabbing of volume and mute keys against a real X server, with a second X client beside
 * it that plays the user or a rival program. Key events made by that client come back through the
 * dispatcher as presses, collected while Qt events are processed. The same client probes a key to
 * learn whether somebody holds it. Both tests are skipped on a keyboard without the raise-volume
 * or mute key.
 */
#include "platform/indicatorkeys/IndicatorKeysXcb.h"
#include "platform/x11/XcbEventDispatcher.h"
#include "tests/support/OtherXClient.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace talvorn::platform {
namespace {

using Key = IndicatorKeys::Key;
constexpr xcb_keysym_t raiseVolume = 0x1008FF13;
constexpr xcb_keysym_t muteKey = 0x1008FF12;

TEST(IndicatorKeysXcbTest, AGrabbedKeyIsOursWithItsModifiersAndItsRepeatAndGoesBackWhenReleased) {
    TALVORN_REQUIRE_X_SERVER();
    auto x = XcbEventDispatcher::open(*testing::xDisplay());
    ASSERT_TRUE(x.has_value());
    testing::OtherXClient user;
    if (user.keycode(raiseVolume) == 0 || user.keycode(muteKey) == 0)
        GTEST_SKIP() << "the X server's keyboard has no volume keys";
    // Built on the dispatcher and declared after it, so it is destroyed first.
    IndicatorKeysXcb keys(*x);
    QList<IndicatorKeys::Press> presses;
    auto grab = keys.grab({Key::volumeUp, Key::volumeDown, Key::mute},
                          [&](const IndicatorKeys::Press& press) { presses.push_back(press); });
    ASSERT_TRUE(testing::isOk(grab));
    // X lets one client at a time hold a passive grab on a given key and modifier state, so the
    // second client's attempt fails with an access error while ours stands.
    EXPECT_EQ(user.probe(user.keycode(raiseVolume), 0), testing::OtherXClient::badAccess) << "held by us";

    // Presses are appended while events are processed, so each check pumps the queue first. It
    // accepts more than the count, because auto-repeat can overshoot it.
    const auto waitFor = [&](qsizetype count) {
        return testing::waitUntil(
            [&] {
                QCoreApplication::processEvents();
                return presses.size() >= count;
            },
            3000);
    };
    // Held past the server's auto-repeat delay, the key repeats.
    user.key(raiseVolume, true);
    user.sync();
    ASSERT_TRUE(waitFor(2)) << "waited for the server's auto-repeat";
    user.key(raiseVolume, false);
    user.sync();
    // The two presses differ in the last flag alone: false for the first press, true for the
    // repeat.
    EXPECT_EQ(presses[0], (IndicatorKeys::Press{Key::volumeUp, false, false, false}));
    EXPECT_EQ(presses[1], (IndicatorKeys::Press{Key::volumeUp, false, false, true}));
    // Repeats the server sent before the release still come in: let them.
    testing::waitUntil([] {
        QCoreApplication::processEvents();
        return false;
    }, 100);
    // Serves as the index of the next press: with 5 presses so far, the mute press is presses[5]
    // and the wait below is for 6.
    const qsizetype held = presses.size();

    // The modifiers go down before the mute key and up after it, so they are held at the moment of
    // its press.
    user.key(0xffe1 /* Shift_L */, true);
    user.key(0xffe9 /* Alt_L */, true);
    user.key(muteKey, true);
    user.key(muteKey, false);
    user.key(0xffe9, false);
    user.key(0xffe1, false);
    user.sync();
    ASSERT_TRUE(waitFor(held + 1));
    EXPECT_EQ(presses[held], (IndicatorKeys::Press{Key::mute, false, true, false})) << "Shift and Alt: a fine step";

    grab->reset();
    EXPECT_EQ(user.probe(user.keycode(raiseVolume), 0), 0) << "given back";
}

TEST(IndicatorKeysXcbTest, KeysAnotherProgramHoldsAreRefusedAndNothingIsKept) {
    TALVORN_REQUIRE_X_SERVER();
    auto x = XcbEventDispatcher::open(*testing::xDisplay());
    ASSERT_TRUE(x.has_value());
    testing::OtherXClient desktop;
    if (desktop.keycode(raiseVolume) == 0 || desktop.keycode(muteKey) == 0)
        GTEST_SKIP() << "the X server's keyboard has no volume keys";
    // The rival has to hold the mute key before our grab is tried, or there would be nothing to
    // refuse it.
    ASSERT_EQ(desktop.grab(muteKey, 0), 0);
    IndicatorKeysXcb keys(*x);
    auto grab = keys.grab({Key::volumeUp, Key::mute}, [](const IndicatorKeys::Press&) {});
    ASSERT_FALSE(grab);
    EXPECT_EQ(grab.error().reason, PlatformError::Reason::refused);
    // A grab is all or nothing: the volume key comes first in the request and is free, yet it must
    // be available again once the mute key is refused.
    EXPECT_EQ(desktop.probe(desktop.keycode(raiseVolume), 0), 0) << "the key that was free is not kept";
    desktop.ungrab(muteKey, 0);
}

} // namespace
} // namespace talvorn::platform
