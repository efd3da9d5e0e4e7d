/*
 * Checks that Shift and Caps Lock are read from the X server as they are, and that lock changes
 * reach a watcher. Key events are injected over separate connections, so KeyboardStateX11 sees
 * them as it would a user's typing. Reads of Shift ask directly, while Caps Lock notifications
 * need the Qt event loop to run, which the test does inside its waits. The variants without a
 * server must answer false, and the fake must return what it was set to.
 */
#include "platform/keyboard/KeyboardStateX11.h"

#include "platform/keyboard/KeyboardStateUnsupported.h"
#include "platform/testing/FakeKeyboardState.h"
#include "platform/x11/XcbEventDispatcher.h"
#include "tests/support/OtherXClient.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QList>

#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

using talvorn::platform::FakeKeyboardState;
using talvorn::platform::KeyboardStateUnsupported;
using talvorn::platform::KeyboardStateX11;

namespace {

// Presses a Shift key through XTest for as long as it lives.
class HeldShift {
public:
    explicit HeldShift(const QString& display)
        : m_connection(xcb_connect(display.toLocal8Bit().constData(), nullptr)) {
        // m_keycode stays 0 on this path, so pressed() reports the failure and the destructor
        // sends nothing. The connection object must still be disconnected.
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        std::unique_ptr<xcb_get_modifier_mapping_reply_t, decltype(&std::free)> mapping(
            xcb_get_modifier_mapping_reply(m_connection, xcb_get_modifier_mapping(m_connection), nullptr),
            &std::free);
        // The first row of the modifier map is Shift.
        if (mapping && mapping->keycodes_per_modifier > 0)
            m_keycode = xcb_get_modifier_mapping_keycodes(mapping.get())[0];
        if (m_keycode)
            send(XCB_KEY_PRESS);
    }
    // A key faked through XTest stays down on the server until it is released, so leaving it would
    // let Shift leak into later tests.
    ~HeldShift() {
        if (m_keycode)
            send(XCB_KEY_RELEASE);
        xcb_disconnect(m_connection);
    }
    bool pressed() const { return m_keycode != 0; }
    // Call it only while pressed() is true. Clearing the keycode keeps the destructor from sending
    // a second release.
    void release() {
        send(XCB_KEY_RELEASE);
        m_keycode = 0;
    }

private:
    void send(uint8_t type) {
        // The time argument is a delay here, and XCB_CURRENT_TIME is 0, so the event takes effect
        // at once.
        xcb_test_fake_input(m_connection, type, m_keycode, XCB_CURRENT_TIME, m_root, 0, 0, 0);
        // A round trip, so the server has taken the event before anyone asks it.
        free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    xcb_keycode_t m_keycode = 0;
};

TEST(KeyboardStateX11Test, seesShiftHeldOnTheServer) {
    TALVORN_REQUIRE_X_SERVER();
    const QString display = *talvorn::testing::xDisplay();
    auto x = talvorn::platform::XcbEventDispatcher::open(display);
    ASSERT_TRUE(x.has_value());
    KeyboardStateX11 keyboard(*x);
    ASSERT_TRUE(keyboard.isConnected());
    EXPECT_FALSE(keyboard.isShiftHeld());

    HeldShift shift(display);
    ASSERT_TRUE(shift.pressed()) << "the server maps no Shift key";
    EXPECT_TRUE(keyboard.isShiftHeld());
    shift.release();
    EXPECT_FALSE(keyboard.isShiftHeld());
}

TEST(KeyboardStateX11Test, anAnswerReadAtLaunchIsTakenByTheFirstAskOnly) {
    TALVORN_REQUIRE_X_SERVER();
    auto x = talvorn::platform::XcbEventDispatcher::open(*talvorn::testing::xDisplay());
    ASSERT_TRUE(x.has_value());
    // Shift is not held on the server: only the launch's reading says it is.
    KeyboardStateX11 keyboard(*x, true);
    EXPECT_TRUE(keyboard.isShiftHeld());
    // The reading passed in was used up by the first ask, so this one gets the server's own state.
    EXPECT_FALSE(keyboard.isShiftHeld());
    KeyboardStateX11 lost(nullptr, true);
    EXPECT_FALSE(lost.isShiftHeld()) << "without a connection every answer is false";
}

TEST(KeyboardStateX11Test, capsLockPressedTwiceIsToldOnThenOff) {
    TALVORN_REQUIRE_X_SERVER();
    const QString display = *talvorn::testing::xDisplay();
    auto x = talvorn::platform::XcbEventDispatcher::open(display);
    ASSERT_TRUE(x.has_value());
    KeyboardStateX11 keyboard(*x);
    // The lock may be on or off when the test starts, so later checks compare with this value. If
    // it was off, the watcher must hear true and then false.
    const bool before = keyboard.isCapsLockOn();
    // Declared before the watch that writes to it by reference, so it is destroyed after that
    // watch.
    QList<bool> told;
    auto watch = keyboard.watchCapsLock([&](bool on) { told.push_back(on); });
    ASSERT_TRUE(watch);

    talvorn::testing::OtherXClient user(display);
    // One tap, down and up, flips the lock once. The second tap also puts the server back as it
    // was found.
    const auto press = [&] {
        user.key(0xffe5 /* Caps_Lock */, true);
        user.key(0xffe5, false);
        user.sync();
    };
    ASSERT_NE(user.keycode(0xffe5), 0) << "the server's keyboard has no Caps Lock";
    press();
    // Fatal on timeout, because told.last() below needs at least one entry. Events are processed
    // inside the condition, since waiting alone would not deliver the notification.
    ASSERT_TRUE(talvorn::testing::waitUntil(
        [&] {
            QCoreApplication::processEvents();
            return !told.isEmpty();
        },
        3000))
        << "waited for the keyboard extension's state notification";
    EXPECT_EQ(told.last(), !before);
    EXPECT_EQ(keyboard.isCapsLockOn(), !before);
    press();
    EXPECT_TRUE(talvorn::testing::waitUntil(
        [&] {
            QCoreApplication::processEvents();
            // The list already holds the first tap's entry, so the wait is for the last value to
            // turn back, not for the list to fill.
            return !told.isEmpty() && told.last() == before;
        },
        3000))
        << "waited for Caps Lock to be told back as it was";
    EXPECT_EQ(keyboard.isCapsLockOn(), before);

    // Shift changes the keyboard's state too, but not its locks.
    const qsizetype heard = told.size();
    {
        // Built and destroyed within this block, so Shift is pressed and released before the
        // events are processed.
        HeldShift shift(display);
    }
    // There is no event to wait for when nothing should be told, so a few rounds give a stray
    // notification the chance to show up.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(told.size(), heard);
}

TEST(KeyboardStateX11Test, noConnectionMeansNotHeld) {
    KeyboardStateX11 keyboard(nullptr);
    EXPECT_FALSE(keyboard.isConnected());
    EXPECT_FALSE(keyboard.isShiftHeld());
    EXPECT_FALSE(KeyboardStateUnsupported().isShiftHeld());
    EXPECT_FALSE(keyboard.watchCapsLock([](bool) {})) << "nothing to hear without a server";
}

TEST(FakeKeyboardStateTest, answersWhatTheTestSets) {
    FakeKeyboardState keyboard;
    EXPECT_FALSE(keyboard.isShiftHeld());
    keyboard.setShiftHeld(true);
    EXPECT_TRUE(keyboard.isShiftHeld());
    // The two reads count as queries; setting the state does not.
    EXPECT_EQ(keyboard.queryCount(), 2);
}

} // namespace
