/*
 * Pins down the behaviour that tests relying on FakeHotKeys count on: which grabs it refuses and
 * with which messages, and how simulated presses and releases reach the callbacks. One combination
 * is grabbed, pressed, released and given back in turn, so later checks depend on the earlier
 * steps.
 */
#include "platform/testing/FakeHotKeys.h"

#include "platform/hotkeys/HotKeyMessages.h"
#include "tests/support/TestSupport.h"

using talvorn::platform::FakeHotKeys;
using talvorn::platform::HotKeyCombination;
using talvorn::platform::HotKeyMessages;

namespace {

constexpr quint32 controlOptionCommand =
    HotKeyCombination::control | HotKeyCombination::option | HotKeyCombination::command;

} // namespace

TEST(FakeHotKeysTest, KeepsTheBackendsContract) {
    FakeHotKeys hotKeys;
    const HotKeyCombination left{123, controlOptionCommand};
    const HotKeyCombination right{124, controlOptionCommand};
    // Makes `right` look held by another application, so its refusal carries a different message
    // from that of a second grab of `left`.
    hotKeys.markTaken(right);

    int pressed = 0;
    int released = 0;
    auto grab = hotKeys.grab(
        left, [&] { ++pressed; }, [&] { ++released; });
    ASSERT_OK(grab);
    const auto twice = hotKeys.grab(
        left, [] {}, [] {});
    ASSERT_FALSE(twice.has_value());
    EXPECT_EQ(twice.error().message, HotKeyMessages::takenInThisApplication(left).message);
    const auto taken = hotKeys.grab(
        right, [] {}, [] {});
    ASSERT_FALSE(taken.has_value());
    EXPECT_EQ(taken.error().message, HotKeyMessages::takenByAnotherApplication(right).message);
    EXPECT_FALSE(hotKeys
                     .grab(
                         {63, controlOptionCommand}, [] {}, [] {})
                     .has_value());
    // Refused requests are recorded too: left, left again, right and key 63 make four, though only
    // the first succeeded.
    EXPECT_EQ(hotKeys.requestedGrabs().size(), 4);

    // A held key repeats without a second press; the release reaches the grab.
    EXPECT_TRUE(hotKeys.press(left));
    EXPECT_TRUE(hotKeys.press(left));
    EXPECT_TRUE(hotKeys.isHeld(left));
    EXPECT_TRUE(hotKeys.release(left));
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(released, 1);
    EXPECT_FALSE(hotKeys.isHeld(left));
    // A press reports false when no grab holds the combination.
    EXPECT_FALSE(hotKeys.press(right));

    grab->reset();
    EXPECT_FALSE(hotKeys.isGrabbed(left));
    EXPECT_FALSE(hotKeys.press(left));
    // Resetting the grab frees the combination, so it can be taken again.
    EXPECT_OK(hotKeys.grab(
        left, [] {}, [] {}));
}
