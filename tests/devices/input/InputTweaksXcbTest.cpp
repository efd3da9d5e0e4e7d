/*
 * Runs the input tweaks against a real X server, with one client typing and clicking and another
 * counting what reaches a focused window. The controller, or in one test the key guard alone, sits
 * between the two. Each test checks both what its own side reports and what the window received.
 * Tests need a running X server, and much of the timing is real: the waits are chosen around the
 * guard's double-press window, the server's key repeat and the guard's deadline, so changing one
 * can change what a press counts as.
 */
#include "TALVORN/devices/input/InputTweaksController.h"
#include "TALVORN/vocabulary/peerchanges/PeerChangeJournal.h"
#include "TALVORN/devices/input/QuitHintPanel.h"
#include "platform/input/HyperKeyXkb.h"
#include "platform/input/InjectionLedger.h"
#include "platform/input/KeyGuardXcb.h"
#include "platform/input/KeySenderXtest.h"
#include "platform/input/SideButtonsXcb.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/support/OtherXClient.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <atomic>
#include <thread>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace talvorn {
namespace {

// X keysyms. For Latin letters they equal the character code, so 0x71 is "q" and 0x77 is "w".
constexpr xcb_keysym_t controlLeft = 0xffe3;
constexpr xcb_keysym_t letterQ = 0x71;
constexpr xcb_keysym_t letterW = 0x77;

// A test application with the keyboard focus that counts the presses of one key it receives, and the
// modifiers the last one came with.
class KeyCountingClient final {
public:
    // Opens a connection of its own, so the server treats the window as another application's. The
    // window asks for key and button presses, is mapped and takes the focus.
    explicit KeyCountingClient(xcb_keycode_t counted) : m_counted(counted) {
        m_connection = xcb_connect(testing::xDisplay()->toLocal8Bit().constData(), nullptr);
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        // Override-redirect keeps the window manager from moving the focus elsewhere.
        const uint32_t values[] = {1, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_BUTTON_PRESS};
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 10, 10, 200, 120, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        xcb_map_window(m_connection, m_window);
        xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, m_window, XCB_CURRENT_TIME);
        // The reply is read for its round trip: once it is here the server has handled the
        // requests before it, so keys sent next find the window focused. xcb allocates replies
        // with malloc, hence free.
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }
    ~KeyCountingClient() {
        xcb_destroy_window(m_connection, m_window);
        xcb_flush(m_connection);
        xcb_disconnect(m_connection);
    }

    // Reads the events that have arrived, without blocking, and returns the running total. Nothing
    // is counted between calls, so tests poll it through waitUntil().
    int presses() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            const auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
            // The top bit of response_type marks events sent by another client and is masked off
            // before comparing. The cast above is made before the type is known, but detail is
            // read after the type has matched.
            if ((event->response_type & 0x7f) == XCB_KEY_PRESS && press->detail == m_counted) {
                ++m_presses;
                m_lastState = press->state;
            }
            if ((event->response_type & 0x7f) == XCB_BUTTON_PRESS)
                ++m_buttons;
            std::free(event);
        }
        return m_presses;
    }
    // Calls presses() to take in waiting events first, or the count would be as old as the last
    // call. lastState() does the same.
    int buttons() {
        presses();
        return m_buttons;
    }
    quint16 lastState() {
        presses();
        return m_lastState;
    }

private:
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = 0;
    xcb_keycode_t m_counted;
    int m_presses = 0;
    // The modifiers held just before the counted key went down, as X reports them. Presses of
    // other keys leave it alone.
    quint16 m_lastState = 0;
    int m_buttons = 0;
};

// As a person types: the key stays down a moment, so that its release comes after the press was
// answered.
void tap(testing::OtherXClient& user, xcb_keysym_t letter) {
    // Control goes down first and up last, so the letter is pressed and released with Control held
    // and matches the guarded combination.
    user.key(controlLeft, true);
    user.key(letter, true);
    QTest::qWait(60);
    user.key(letter, false);
    user.key(controlLeft, false);
}

// Taps and holds go through the real guard in one long sequence. The pauses between steps matter:
// a step that begins within the double-press window of the one before would count as its second
// press.
TEST(InputTweaksXcbTest, AFirstCtrlQShowsTheHintASecondQuitsAHoldPassesAndAnExceptedAppGetsEveryPress) {
    TALVORN_REQUIRE_X_SERVER();
    testing::OtherXClient user;
    KeyCountingClient client(user.keycode(letterQ));
    platform::FakeDefaults defaults;
    platform::KeyGuardXcb guard(*testing::xDisplay());
    std::optional<QString> front = QStringLiteral("org.example.editor");
    // The final true goes with the hint panel that is checked and captured below. The lambda reads
    // front by reference, so the later assignment reaches the controller.
    InputTweaksController controller({defaults, &guard, [&] { return front; },
                                      [](const QString&) { return std::optional<QString>(QStringLiteral("Editor")); }, true});
    InputTweaksPreferences preferences;
    preferences.quitGuard = true;
    preferences.guardExceptions = {QStringLiteral("org.example.terminal")};
    controller.update(preferences);
    ASSERT_EQ(controller.state(), InputTweaksController::State::working) << controller.problem().value_or(QString()).toStdString();

    tap(user, letterQ);
    ASSERT_TRUE(testing::waitUntil([&] { return !controller.lastHint().isEmpty(); }, 2000)) << "waited 2000 ms for the hint";
    EXPECT_EQ(controller.lastHint(), QStringLiteral("Press Ctrl+Q again to quit Editor"));
    // A count of 0 means little straight after the tap. The pause gives a press that was wrongly
    // let through time to arrive.
    QTest::qWait(150);
    EXPECT_EQ(client.presses(), 0) << "the first Ctrl+Q reaches no application";
    ASSERT_TRUE(controller.hintPanel());
    EXPECT_TRUE(controller.hintPanel()->isVisible());
    testing::writeShot(*controller.hintPanel(), QStringLiteral("quit-hint"));

    tap(user, letterQ);
    EXPECT_TRUE(testing::waitUntil([&] { return client.presses() == 1; }, 2000)) << "waited 2000 ms for the second press";

    // Presses a second apart each show the hint, also right after one was handed on (whose release
    // the application got, not us).
    QTest::qWait(1000);
    tap(user, letterQ);
    QTest::qWait(1000);
    tap(user, letterQ);
    QTest::qWait(150);
    EXPECT_EQ(client.presses(), 1) << "presses a second apart never act";
    QTest::qWait(1000);

    // A hold: the first auto-repeat comes after the server's repeat delay (660 ms), past 0.55 s.
    user.key(controlLeft, true);
    user.key(letterQ, true);
    QTest::qWait(400);
    // 400 ms is before the first auto-repeat at 660 ms, so the press itself was held back and the
    // count is still 1 from the earlier double press.
    EXPECT_EQ(client.presses(), 1) << "nothing passes early in a hold";
    // Compared with >= because the key goes on repeating while it is down, so more than one repeat
    // may get through before the count is read.
    EXPECT_TRUE(testing::waitUntil([&] { return client.presses() >= 2; }, 2000)) << "waited 2000 ms for the held key";
    user.key(letterQ, false);
    user.key(controlLeft, false);
    QTest::qWait(100);

    // In an excepted application the keys are not held at all.
    front = QStringLiteral("org.example.terminal");
    controller.frontmostChanged();
    // The guard lets go of the key some time after frontmostChanged() returns. Tapping before that
    // could still be caught, so the test first waits until the probe finds the combination free.
    ASSERT_TRUE(testing::waitUntil([&] { return user.probe(user.keycode(letterQ), XCB_MOD_MASK_CONTROL) == 0; }, 2000))
        << "waited 2000 ms for the guard to let Ctrl+Q go";
    // The hold let through a number of presses that isn't fixed, so what follows is counted from
    // here.
    const int before = client.presses();
    QTest::qWait(1000); // past the double-press window of the earlier presses
    tap(user, letterQ);
    EXPECT_TRUE(testing::waitUntil([&] { return client.presses() == before + 1; }, 2000)) << "waited 2000 ms for the first press";
    QTest::qWait(1000);
    tap(user, letterQ);
    EXPECT_TRUE(testing::waitUntil([&] { return client.presses() == before + 2; }, 2000)) << "waited 2000 ms for the next press";
}

// A guarded key is frozen until the handler answers, so a slow handler could hold up typing. The
// guard must hand the key on at its own deadline and leave the next press alone while the handler
// is still busy.
TEST(InputTweaksXcbTest, AStalledHandlerStillLetsTheKeyThroughAndTypingGoesOn) {
    TALVORN_REQUIRE_X_SERVER();
    testing::OtherXClient user;
    KeyCountingClient client(user.keycode(letterW));
    platform::KeyGuardXcb guard(*testing::xDisplay());
    // The handler runs while the test thread waits and reads the count, so the counter is atomic.
    std::atomic<int> asked = 0;
    auto guarding = guard.guard({false, true}, [&](const platform::GuardedKeyEvent& event) {
        // Releases reach the handler as well, so presses alone are counted.
        if (event.pressed)
            ++asked;
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        return platform::GuardAnswer::swallow;
    });
    ASSERT_TRUE(guarding.has_value()) << guarding.error().message.toStdString();

    QElapsedTimer waited;
    waited.start();
    tap(user, letterW);
    ASSERT_TRUE(testing::waitUntil([&] { return client.presses() == 1; }, 2000)) << "waited 2000 ms for Ctrl+W";
    // The handler sleeps 600 ms and then says swallow, so a guard that waited for it couldn't
    // deliver the key within 400 ms, if at all. The measured time includes the 60 ms the tap holds
    // the key.
    EXPECT_LT(waited.elapsed(), 400) << "the key is handed on at the deadline, not when the handler wakes";
    EXPECT_EQ(asked.load(), 1);
    // The handler is still asleep: the next press is not held either.
    tap(user, letterW);
    EXPECT_TRUE(testing::waitUntil([&] { return client.presses() == 2; }, 2000)) << "waited 2000 ms for the next Ctrl+W";
}

// The keyboard map belongs to the whole server, so what is changed here affects other clients too.
// The test ends with Caps Lock working as before and switched off.
TEST(InputTweaksXcbTest, CapsLockAsHyperAddsFourModifiersOutlivesSetxkbmapAndGivesCapsLockBack) {
    TALVORN_REQUIRE_X_SERVER();
    constexpr xcb_keysym_t capsLock = 0xffe5;
    constexpr xcb_keysym_t letterK = 0x6b;
    // Shift, Control, Mod1 and Mod4; on usual layouts the last two are Alt and Super.
    constexpr quint16 hyper = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
    testing::OtherXClient user;
    // Looked up before the remap, because afterwards the key no longer carries the Caps Lock
    // symbol. Everything below presses it by keycode.
    const xcb_keycode_t caps = user.keycode(capsLock);
    const xcb_keycode_t k = user.keycode(letterK);
    ASSERT_NE(caps, 0);
    KeyCountingClient client(k);
    platform::FakeDefaults defaults;
    platform::HyperKeyXkb hyperKey(*testing::xDisplay());
    InputTweaksController controller({defaults, nullptr, {}, {}, false, &hyperKey, nullptr});
    InputTweaksPreferences preferences;
    preferences.hyperKey = true;
    controller.update(preferences);
    ASSERT_FALSE(controller.hyperProblem()) << controller.hyperProblem()->toStdString();
    ASSERT_EQ(hyperKey.hyperInForce(), true);

    int pressed = 0;
    // Types K once, with or without Caps Lock's key held, and waits until the window's total
    // equals the number typed so far. A lost or doubled press therefore makes the wait fail.
    auto capsWith = [&](bool holdCaps) {
        if (holdCaps)
            user.rawKey(caps, true);
        user.rawKey(k, true);
        user.rawKey(k, false);
        if (holdCaps)
            user.rawKey(caps, false);
        user.sync();
        ++pressed;
        return testing::waitUntil([&] { return client.presses() == pressed; }, 2000);
    };
    ASSERT_TRUE(capsWith(true)) << "waited 2000 ms for Caps+K";
    // Masked to the four modifiers and Lock, so that something like Num Lock being on doesn't
    // matter.
    EXPECT_EQ(client.lastState() & (hyper | XCB_MOD_MASK_LOCK), hyper) << "Caps+K: four modifiers, no Lock";
    ASSERT_TRUE(capsWith(false)) << "waited 2000 ms for K";
    EXPECT_EQ(client.lastState() & (hyper | XCB_MOD_MASK_LOCK), 0) << "Caps Lock's key locks nothing";

    // A desktop loading its map again: the hyper key comes back by itself.
    const QString setxkbmap = QStandardPaths::findExecutable(QStringLiteral("setxkbmap"));
    // setxkbmap may not be installed; then this part is skipped and the rest still runs.
    if (!setxkbmap.isEmpty()) {
        QProcess reload;
        reload.start(setxkbmap, {QStringLiteral("-display"), *testing::xDisplay(), QStringLiteral("-layout"), QStringLiteral("us")});
        ASSERT_TRUE(reload.waitForFinished(10000)) << "waited 10 s for setxkbmap";
        ASSERT_TRUE(testing::waitUntil([&] { return hyperKey.hyperInForce() == true; }, 3000))
            << "waited 3000 ms for the hyper key after setxkbmap";
        ASSERT_TRUE(capsWith(true)) << "waited 2000 ms for Caps+K after setxkbmap";
        EXPECT_EQ(client.lastState() & (hyper | XCB_MOD_MASK_LOCK), hyper) << "after setxkbmap";
    }

    // Off: Caps Lock locks again.
    controller.update(InputTweaksPreferences{});
    EXPECT_EQ(hyperKey.hyperInForce(), false);
    // No journal was passed to this controller, so the check goes to the defaults: once Caps Lock
    // is back, no record may remain under the journal's key.
    EXPECT_FALSE(defaults.value(PeerChangeJournal::key)) << "nothing noted any more";
    // A press and a release switch the lock on. The K that follows must then carry Lock and none
    // of the four modifiers.
    user.rawKey(caps, true);
    user.rawKey(caps, false);
    ASSERT_TRUE(capsWith(false)) << "waited 2000 ms for K with Caps Lock on";
    EXPECT_EQ(client.lastState() & (hyper | XCB_MOD_MASK_LOCK), XCB_MOD_MASK_LOCK);
    // Switches the lock off again, which checks the toggle both ways and leaves the server without
    // a lock in force.
    user.rawKey(caps, true);
    user.rawKey(caps, false);
    ASSERT_TRUE(capsWith(false)) << "waited 2000 ms for K with Caps Lock off";
    EXPECT_EQ(client.lastState() & XCB_MOD_MASK_LOCK, 0);
}

// Real button events go in through the XTEST extension. The tweak has to take buttons 8 and 9,
// send Alt+Left and Alt+Right to the focused window, and leave other buttons alone.
TEST(InputTweaksXcbTest, TheSideButtonsGoBackAndForwardInTheFocusedWindowAndReachNoApplication) {
    TALVORN_REQUIRE_X_SERVER();
    constexpr xcb_keysym_t left = 0xff51;
    constexpr xcb_keysym_t right = 0xff53;
    testing::OtherXClient user;
    KeyCountingClient backs(user.keycode(left));
    platform::FakeDefaults defaults;
    platform::SideButtonsXcb buttons(*testing::xDisplay());
    // Keys are sent by a real sender, so the arrows reach the window through the server like typed
    // ones. The controller gets a raw pointer, and keys keeps the sender alive for the whole test.
    const auto keys = platform::KeySenderXtest::open(std::make_shared<platform::InjectionLedger>(), *testing::xDisplay());
    ASSERT_TRUE(keys);
    InputTweaksController controller({defaults, nullptr, {}, {}, false, nullptr, nullptr, &buttons, keys.get()});
    InputTweaksPreferences preferences;
    preferences.sideButtons = true;
    controller.update(preferences);
    ASSERT_EQ(controller.state(), InputTweaksController::State::working) << controller.problem().value_or(QString()).toStdString();

    // The pointer is moved to 60, 60 first because button events go to the window under it. The
    // clients' windows cover 10 to 210 across and 10 to 130 down, so the click lands inside.
    auto click = [&](xcb_button_t button) {
        xcb_test_fake_input(user.connection(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, XCB_NONE, 60, 60, 0);
        xcb_test_fake_input(user.connection(), XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(user.connection(), XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        user.sync();
    };
    click(8);
    ASSERT_TRUE(testing::waitUntil([&] { return backs.presses() == 1; }, 2000)) << "waited 2000 ms for Left after button 8";
    EXPECT_EQ(backs.lastState() & (XCB_MOD_MASK_1 | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT), XCB_MOD_MASK_1) << "Alt+Left";
    // Created after the first click, this window takes the focus and opens on top at the same
    // place. From here on both the keys and the clicks go to it.
    KeyCountingClient forwards(user.keycode(right));
    click(9);
    ASSERT_TRUE(testing::waitUntil([&] { return forwards.presses() == 1; }, 2000)) << "waited 2000 ms for Right after button 9";
    EXPECT_EQ(forwards.buttons(), 0) << "the side buttons themselves reach no application";
    click(2);
    // Button 2 is the first button this window receives, so its count goes from 0 to 1.
    EXPECT_TRUE(testing::waitUntil([&] { return forwards.buttons() == 1; }, 2000)) << "the middle button is left alone";

    // Off: the buttons are the applications' again.
    controller.update(InputTweaksPreferences{});
    click(8);
    // The middle click made 1; button 8 now arrives as an ordinary click and makes 2.
    EXPECT_TRUE(testing::waitUntil([&] { return forwards.buttons() == 2; }, 2000)) << "waited 2000 ms for button 8 at the window";
    QTest::qWait(100);
    EXPECT_EQ(backs.presses(), 1);
}

} // namespace
} // namespace talvorn
