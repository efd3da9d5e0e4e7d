#include "platform/hotkeys/HotKeysXcb.h"

#include "platform/x11/XcbEventDispatcher.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <X11/keysym.h>
#include <cstdlib>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

using talvorn::platform::HotKeyCombination;
using talvorn::platform::HotKeysXcb;

namespace {

constexpr quint32 allFour = HotKeyCombination::control | HotKeyCombination::option |
                            HotKeyCombination::shift | HotKeyCombination::command;
constexpr quint16 allFourMask = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_4;

// Another X client, as a second raw connection of the test: it grabs keys and plays the user's keys
// through XTest.
class OtherClient {
public:
    OtherClient()
        : m_connection(xcb_connect(talvorn::testing::xDisplay()->toLocal8Bit().constData(), nullptr))
        , m_symbols(xcb_key_symbols_alloc(m_connection))
        , m_root(xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root) {}
    ~OtherClient() {
        xcb_key_symbols_free(m_symbols);
        xcb_disconnect(m_connection);
    }

    xcb_keycode_t keycode(xcb_keysym_t keysym) const {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(m_symbols, keysym);
        const xcb_keycode_t code = codes ? codes[0] : 0;
        std::free(codes);
        return code;
    }
    // The X error code, 0 when the grab was taken.
    int grab(xcb_keysym_t keysym, quint16 modifiers) {
        xcb_generic_error_t* error = xcb_request_check(
            m_connection, xcb_grab_key_checked(m_connection, 1, m_root, modifiers, keycode(keysym),
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        const int code = error ? error->error_code : 0;
        std::free(error);
        return code;
    }
    void ungrab(xcb_keysym_t keysym, quint16 modifiers) {
        xcb_ungrab_key(m_connection, keycode(keysym), m_root, modifiers);
        sync();
    }
    void key(xcb_keysym_t keysym, bool press) {
        xcb_test_fake_input(m_connection, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode(keysym),
                            XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        sync();
    }
    void sync() {
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

private:
    xcb_connection_t* m_connection;
    xcb_key_symbols_t* m_symbols;
    xcb_window_t m_root;
};

constexpr int badAccess = 10;

template <typename Predicate> bool pumpUntil(Predicate done, int milliseconds = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

std::unique_ptr<HotKeysXcb> connectHotKeys() {
    auto x = talvorn::platform::XcbEventDispatcher::open(*talvorn::testing::xDisplay());
    EXPECT_TRUE(x.has_value());
    return x ? std::make_unique<HotKeysXcb>(*x) : nullptr;
}

} // namespace

// Each test uses keys of its own: the tests of a `make test` run share one X server.
TEST(HotKeysXcbTest, AGrabHoldsTheKeyInEveryLockStateUntilDestroyed) {
    TALVORN_REQUIRE_X_SERVER();
    auto hotKeys = connectHotKeys();
    ASSERT_TRUE(hotKeys);
    auto grab = hotKeys->grab(
        {101 /* F9 */, allFour}, [] {}, [] {});
    ASSERT_OK(grab);

    OtherClient other;
    EXPECT_EQ(other.grab(XK_F9, allFourMask), badAccess);
    EXPECT_EQ(other.grab(XK_F9, allFourMask | XCB_MOD_MASK_LOCK), badAccess);
    EXPECT_EQ(other.grab(XK_F9, allFourMask | XCB_MOD_MASK_2), badAccess); // NumLock here

    grab->reset();
    EXPECT_EQ(other.grab(XK_F9, allFourMask), 0);
    other.ungrab(XK_F9, allFourMask);
}

TEST(HotKeysXcbTest, AKeyAnotherClientHoldsIsAConflictAndLeavesNothingGrabbed) {
    TALVORN_REQUIRE_X_SERVER();
    auto hotKeys = connectHotKeys();
    ASSERT_TRUE(hotKeys);
    OtherClient other;
    // The other client holds only the NumLock variant: the variants taken before the refusal must be
    // given back.
    ASSERT_EQ(other.grab(XK_F11, allFourMask | XCB_MOD_MASK_2), 0);

    const auto grab = hotKeys->grab(
        {103 /* F11 */, allFour}, [] {}, [] {});
    ASSERT_FALSE(grab.has_value());
    EXPECT_EQ(
        grab.error().message,
        QStringLiteral("Ctrl+Alt+Shift+Super+F11 is already used by another application or by the desktop; "
                       "free it there or choose another shortcut."));
    EXPECT_EQ(other.grab(XK_F11, allFourMask), 0);
    EXPECT_EQ(other.grab(XK_F11, allFourMask | XCB_MOD_MASK_LOCK), 0);
    other.ungrab(XK_F11, allFourMask);
    other.ungrab(XK_F11, allFourMask | XCB_MOD_MASK_LOCK);
    other.ungrab(XK_F11, allFourMask | XCB_MOD_MASK_2);
}

TEST(HotKeysXcbTest, ACombinationIsHeldOnceInTheProcess) {
    TALVORN_REQUIRE_X_SERVER();
    auto hotKeys = connectHotKeys();
    ASSERT_TRUE(hotKeys);
    auto first = hotKeys->grab(
        {111 /* F12 */, allFour}, [] {}, [] {});
    ASSERT_OK(first);
    const auto second = hotKeys->grab(
        {111, allFour}, [] {}, [] {});
    ASSERT_FALSE(second.has_value());
    EXPECT_TRUE(second.error().message.contains(QStringLiteral("another TALVORN shortcut")));
    // Releasing the first must not have been undone by the refused second.
    first->reset();
    EXPECT_OK(hotKeys->grab(
        {111, allFour}, [] {}, [] {}));

    const auto unknown = hotKeys->grab(
        {63 /* Fn */, allFour}, [] {}, [] {});
    ASSERT_FALSE(unknown.has_value());
    EXPECT_TRUE(unknown.error().message.contains(QStringLiteral("does not know the key with code 63")));
    const auto strangeModifiers = hotKeys->grab(
        {111, 16 | HotKeyCombination::command}, [] {}, [] {});
    ASSERT_FALSE(strangeModifiers.has_value());
    EXPECT_TRUE(
        strangeModifiers.error().message.contains(QStringLiteral("modifier keys TALVORN does not know")));
}

TEST(HotKeysXcbTest, APressAndItsReleaseReachTheCallbacksOnTheMainThreadOnce) {
    TALVORN_REQUIRE_X_SERVER();
    auto hotKeys = connectHotKeys();
    ASSERT_TRUE(hotKeys);
    int pressed = 0;
    int released = 0;
    bool onMainThread = true;
    const auto note = [&onMainThread] {
        onMainThread = onMainThread && QThread::currentThread() == qApp->thread();
    };
    auto grab = hotKeys->grab(
        {114 /* Insert */, allFour}, [&] { ++pressed, note(); }, [&] { ++released, note(); });
    ASSERT_OK(grab);

    OtherClient user;
    const xcb_keysym_t modifiers[] = {XK_Control_L, XK_Alt_L, XK_Shift_L, XK_Super_L};
    for (const xcb_keysym_t modifier : modifiers)
        user.key(modifier, true);
    user.key(XK_Insert, true);
    EXPECT_TRUE(pumpUntil([&] { return pressed > 0; }));
    // Held past the server's auto-repeat delay, the key repeats.
    pumpUntil([] { return false; }, 1200);
    // The modifiers go up before the key: the release still belongs to the grab.
    for (const xcb_keysym_t modifier : modifiers)
        user.key(modifier, false);
    user.key(XK_Insert, false);
    EXPECT_TRUE(pumpUntil([&] { return released > 0; }));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(released, 1);
    EXPECT_TRUE(onMainThread);
}
