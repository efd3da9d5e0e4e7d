/*
 * Checks that HotKeysUnsupported refuses grabs with a message that explains why, either its
 * default text or one passed to the constructor.
 */
#include "platform/hotkeys/HotKeysUnsupported.h"

#include "tests/support/TestSupport.h"

using talvorn::platform::HotKeyCombination;
using talvorn::platform::HotKeysUnsupported;

namespace {

constexpr quint32 controlOptionCommand =
    HotKeyCombination::control | HotKeyCombination::option | HotKeyCombination::command;

} // namespace

TEST(HotKeysUnsupportedTest, EveryGrabFailsSayingWhy) {
    HotKeysUnsupported unsupported;
    EXPECT_FALSE(unsupported.isSupported());
    const auto grab = unsupported.grab(
        {123, controlOptionCommand}, [] {}, [] {});
    ASSERT_FALSE(grab.has_value());
    EXPECT_TRUE(grab.error().message.contains(QStringLiteral("X11 session")));
    // The default message names the refused combination: option reads as Alt, command as Super,
    // and key code 123 as Left Arrow.
    EXPECT_TRUE(grab.error().message.contains(QStringLiteral("Ctrl+Alt+Super+Left Arrow")));

    HotKeysUnsupported wayland(
        QStringLiteral("Global shortcuts need an X11 session; this is a Wayland session."));
    // The whole text is compared: a given reason comes back unchanged, with no combination added.
    EXPECT_EQ(wayland
                  .grab(
                      {123, controlOptionCommand}, [] {}, [] {})
                  .error()
                  .message,
              QStringLiteral("Global shortcuts need an X11 session; this is a Wayland session."));
}
