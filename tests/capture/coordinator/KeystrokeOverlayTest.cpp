#include "TALVORN/capture/coordinator/KeystrokeOverlay.h"
#include "platform/input/InjectionLedger.h"
#include "platform/input/KeyListenerXcb.h"
#include "platform/testing/FakeKeyListener.h"
#include "tests/capture/CaptureVirtualClock.h"
#include "tests/support/OwnXServer.h"
#include "tests/support/TestSupport.h"

#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

#include <mutex>

namespace talvorn {
namespace {

using namespace std::chrono_literals;
using platform::KeyModifier;
using platform::KeyModifiers;
using platform::ObservedKey;

ObservedKey pressed(ObservedKey::Key key, KeyModifiers modifiers, const QString& text, const QString& name = {}) {
    ObservedKey observed;
    observed.key = key;
    observed.modifiers = modifiers;
    observed.shortcutModifiers = modifiers.testAnyFlags(KeyModifier::control | KeyModifier::alt | KeyModifier::super);
    observed.text = text;
    observed.name = observed.shortcutModifiers ? name : QString();
    return observed;
}

TEST(KeystrokeOverlayTest, ShortcutsAndSpecialKeysAreShownAndTypingNeverIs) {
    using Key = ObservedKey::Key;
    const struct {
        ObservedKey key;
        const char* shown;
    } cases[] = {
        {pressed(Key::character, KeyModifier::control, {}, QStringLiteral("C")), "Ctrl+C"},
        {pressed(Key::character, KeyModifier::control | KeyModifier::shift, {}, QStringLiteral("T")), "Ctrl+Shift+T"},
        {pressed(Key::character, KeyModifier::super | KeyModifier::alt | KeyModifier::control | KeyModifier::shift, {},
                 QStringLiteral("4")),
         "Ctrl+Alt+Shift+Super+4"},
        {pressed(Key::character, KeyModifier::control | KeyModifier::alt, {}, QStringLiteral("space")), "Ctrl+Alt+Space"},
        {pressed(Key::tab, KeyModifier::shift, {}), "Shift+Tab"},
        {pressed(Key::returnKey, {}, {}), "Return"},
        {pressed(Key::escape, {}, {}), "Esc"},
        {pressed(Key::pageDown, {}, {}), "Page Down"},
        {pressed(Key::character, {}, QStringLiteral(" ")), "Space"},
        {pressed(Key::other, KeyModifier::alt, {}, QStringLiteral("F4")), "Alt+F4"},
        // Typing, with or without Shift, and anything typed with AltGr (which is none of the shortcut
        // modifiers) shows nothing: a password typed during a recording stays out of it.
        {pressed(Key::character, {}, QStringLiteral("a")), ""},
        {pressed(Key::character, KeyModifier::shift, QStringLiteral("A")), ""},
        {pressed(Key::character, {}, QStringLiteral("@")), ""},
        {pressed(Key::character, KeyModifier::shift, QStringLiteral("Ω")), ""},
        {pressed(Key::other, {}, {}), ""},
        {pressed(Key::modifier, KeyModifier::control, {}, QStringLiteral("Control_L")), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeystrokeOverlay::describe(c.key), QString::fromUtf8(c.shown)) << c.shown;
}

TEST(KeystrokeOverlayTest, AChordStaysFor1Point4SecondsAfterTheLastAndStoppingTakesThePanelDown) {
    platform::FakeKeyListener keys;
    CaptureVirtualClock clock;
    KeystrokeOverlay overlay(&keys, clock.scheduler());
    overlay.start(nullptr);
    ASSERT_TRUE(overlay.isListening());
    ASSERT_TRUE(overlay.panel());
    EXPECT_EQ(overlay.panel()->geometry(), QRect(500, 900 - 60 - 64, 440, 64)) << "centred 60 above the bottom of 1440 × 900";
    EXPECT_FALSE(overlay.panel()->isVisible()) << "nothing shows before a chord";

    keys.type(pressed(ObservedKey::Key::character, KeyModifier::control, {}, QStringLiteral("C")));
    ASSERT_TRUE(testing::waitUntil([&] { return overlay.text() == QStringLiteral("Ctrl+C"); }, 2000));
    EXPECT_TRUE(overlay.panel()->isVisible());
    testing::writeShot(*overlay.panel(), QStringLiteral("capture-keystrokes"));
    clock.advance(1s);
    keys.typeText(QStringLiteral("a"));
    ObservedKey ours = pressed(ObservedKey::Key::escape, {}, {});
    ours.ownApplication = true;
    keys.type(ours);
    keys.type(pressed(ObservedKey::Key::character, KeyModifier::super, {}, QStringLiteral("L")));
    ASSERT_TRUE(testing::waitUntil([&] { return overlay.text() == QStringLiteral("Super+L"); }, 2000));
    clock.advance(1s);
    EXPECT_EQ(overlay.text(), QStringLiteral("Super+L")) << "the newer chord gets its full time";
    clock.advance(400ms);
    EXPECT_TRUE(overlay.text().isEmpty());
    EXPECT_FALSE(overlay.panel()->isVisible());

    overlay.stop();
    EXPECT_FALSE(overlay.isListening());
    EXPECT_FALSE(overlay.panel());
    EXPECT_EQ(keys.liveHandles(), 0);
    overlay.start(nullptr);
    EXPECT_TRUE(overlay.panel()) << "a later start builds a new panel";
}

TEST(KeystrokeOverlayTest, OnARealKeyboardACtrlChordShowsAndAnAltGrLetterDoesNot) {
    // A display server of the test's own with a German layout, where AltGr types characters.
    testing::OwnXServer server;
    if (server.display().isEmpty() || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()
        || !server.run(QStringLiteral("setxkbmap"), {QStringLiteral("de")}))
        TALVORN_SKIP_UNLESS_REQUIRED("Xvfb, setxkbmap and xdotool are needed for a display server of the test's own.");
    platform::KeyListenerXcb listener(std::make_shared<platform::InjectionLedger>(), server.display());
    std::mutex mutex;
    QList<ObservedKey> seen;
    auto listening = listener.listen([&](const ObservedKey& key) {
        const std::lock_guard lock(mutex);
        if (key.kind == ObservedKey::Kind::key && key.key != ObservedKey::Key::modifier)
            seen.append(key);
    });
    ASSERT_TRUE(listening) << listening.error().message.toStdString();
    // Ctrl+Shift+T, then AltGr+Q, which types "@" on this layout.
    ASSERT_TRUE(server.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("80"),
                                                       QStringLiteral("ctrl+shift+t")}));
    // "@", which this layout types as AltGr+Q: xdotool holds the key that gives the third level.
    ASSERT_TRUE(server.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("at")}));
    ASSERT_TRUE(testing::waitUntil([&] {
        const std::lock_guard lock(mutex);
        return seen.size() >= 2;
    }, 5000)) << "the listener did not report both keys";
    const std::lock_guard lock(mutex);
    EXPECT_EQ(KeystrokeOverlay::describe(seen[0]), QStringLiteral("Ctrl+Shift+T"));
    EXPECT_EQ(seen[1].text, QStringLiteral("@")) << "AltGr picked the third level; modifiers " << seen[1].modifiers.toInt();
    EXPECT_FALSE(seen[1].shortcutModifiers);
    EXPECT_TRUE(seen[1].name.isEmpty()) << "a typed character is never named";
    EXPECT_EQ(KeystrokeOverlay::describe(seen[1]), QString());
}

} // namespace
} // namespace talvorn
