#include "platform/switcherinput/SwitcherInputXcb.h"

#include "platform/x11/XcbEventDispatcher.h"
#include "tests/support/OtherXClient.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <X11/keysym.h>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>
#include <xcb/xcb.h>

using talvorn::platform::HotKeyCombination;
using talvorn::platform::SwitcherInputXcb;

namespace {

constexpr int badAccess = talvorn::testing::OtherXClient::badAccess;

template <typename Predicate> bool pumpUntil(Predicate done, int milliseconds = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Moves one keysym to a key code without symbols, as loading another layout moves keys, and puts the
// server's keyboard back when it goes.
class MovedKey {
public:
    MovedKey(xcb_connection_t* connection, xcb_keysym_t keysym)
        : m_connection(connection) {
        const xcb_setup_t* setup = xcb_get_setup(m_connection);
        m_first = setup->min_keycode;
        const auto count = quint8(setup->max_keycode - setup->min_keycode + 1);
        std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> reply(
            xcb_get_keyboard_mapping_reply(m_connection, xcb_get_keyboard_mapping(m_connection, m_first, count),
                                           nullptr),
            &std::free);
        m_perKeycode = reply->keysyms_per_keycode;
        const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(reply.get());
        m_original.assign(symbols, symbols + xcb_get_keyboard_mapping_keysyms_length(reply.get()));
        for (int i = 0; i < count; ++i) {
            const auto keycode = xcb_keycode_t(m_first + i);
            const std::vector<xcb_keysym_t> row = rowOf(keycode);
            if (from == 0 && std::ranges::find(row, keysym) != row.end())
                from = keycode;
            if (to == 0 && std::ranges::all_of(row, [](xcb_keysym_t s) { return s == XCB_NO_SYMBOL; }))
                to = keycode;
        }
        if (from == 0 || to == 0) {
            from = to = 0;
            return;
        }
        setRow(to, rowOf(from));
        setRow(from, std::vector<xcb_keysym_t>(m_perKeycode, XCB_NO_SYMBOL));
    }
    ~MovedKey() {
        if (to == 0)
            return;
        setRow(to, std::vector<xcb_keysym_t>(m_perKeycode, XCB_NO_SYMBOL));
        setRow(from, rowOf(from));
    }

    xcb_keycode_t from = 0;
    xcb_keycode_t to = 0;

private:
    std::vector<xcb_keysym_t> rowOf(xcb_keycode_t keycode) const {
        const auto begin = m_original.begin() + (keycode - m_first) * m_perKeycode;
        return {begin, begin + m_perKeycode};
    }
    void setRow(xcb_keycode_t keycode, const std::vector<xcb_keysym_t>& symbols) {
        xcb_change_keyboard_mapping(m_connection, 1, keycode, m_perKeycode, symbols.data());
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    xcb_connection_t* m_connection;
    xcb_keycode_t m_first = 0;
    quint8 m_perKeycode = 0;
    std::vector<xcb_keysym_t> m_original;
};

} // namespace

// A layout change moves keys under a held shortcut: both of its grabs (forward and with Shift) follow
// the key to its new key code in every lock variant, the old key code is given back, and the moved key
// opens the switcher.
TEST(SwitcherInputXcbTest, TheShortcutIsGrabbedAgainOnTheKeyOfANewLayout) {
    TALVORN_REQUIRE_X_SERVER();
    talvorn::testing::OtherXClient user;
    auto x = talvorn::platform::XcbEventDispatcher::open(*talvorn::testing::xDisplay());
    ASSERT_TRUE(x.has_value());
    SwitcherInputXcb input(*x);
    int presses = 0;
    SwitcherInputXcb::Handlers handlers;
    handlers.onShortcut = [&](int, bool) { ++presses; };
    input.setHandlers(std::move(handlers));
    auto grab = input.grabShortcut(1, {101 /* F9 */, HotKeyCombination::command});
    ASSERT_OK(grab);

    MovedKey moved(user.connection(), XK_F9);
    ASSERT_NE(moved.to, 0) << "the keyboard has no free key code to move F9 to";
    constexpr quint16 super = XCB_MOD_MASK_4;
    EXPECT_TRUE(pumpUntil([&] { return user.probe(moved.to, super) == badAccess; }, 3000));
    for (const quint16 lock : {quint16(0), quint16(XCB_MOD_MASK_LOCK), quint16(XCB_MOD_MASK_2)}) {
        EXPECT_EQ(user.probe(moved.to, super | lock), badAccess) << "lock variant " << lock;
        EXPECT_EQ(user.probe(moved.to, super | XCB_MOD_MASK_SHIFT | lock), badAccess) << "shift, lock " << lock;
        EXPECT_EQ(user.probe(moved.from, super | lock), 0) << "the old key code is given back, lock " << lock;
        EXPECT_EQ(user.probe(moved.from, super | XCB_MOD_MASK_SHIFT | lock), 0);
    }

    user.key(XK_Super_L, true);
    user.rawKey(moved.to, true);
    user.rawKey(moved.to, false);
    user.key(XK_Super_L, false);
    EXPECT_TRUE(pumpUntil([&] { return presses > 0; }));
    input.releaseKeyboard();

    grab->reset();
    EXPECT_EQ(user.probe(moved.to, super), 0) << "the grab lets go of the key it moved to";
}

// The modifiers held as the keyboard is taken are read with the grab itself: a switcher opened from a
// page's button while Ctrl and Super are down knows they are down, and with none held knows that too.
TEST(SwitcherInputXcbTest, TakingTheKeyboardReadsTheModifiersHeldThen) {
    TALVORN_REQUIRE_X_SERVER();
    talvorn::testing::OtherXClient user;
    auto x = talvorn::platform::XcbEventDispatcher::open(*talvorn::testing::xDisplay());
    ASSERT_TRUE(x.has_value());
    SwitcherInputXcb input(*x);

    user.key(XK_Super_L, true);
    user.key(XK_Control_L, true);
    user.sync();
    ASSERT_TRUE(input.holdKeyboard());
    EXPECT_EQ(input.heldModifiers(), quint32(HotKeyCombination::command | HotKeyCombination::control));
    input.releaseKeyboard();
    user.key(XK_Control_L, false);
    user.key(XK_Super_L, false);
    user.sync();

    ASSERT_TRUE(input.holdKeyboard());
    EXPECT_EQ(input.heldModifiers(), 0u);
    input.releaseKeyboard();
}

// The switcher opened by a click holds the keyboard with no shortcut grabbed yet: its keys are still
// read through the keyboard mapping.
TEST(SwitcherInputXcbTest, AHoldBeforeAnyShortcutIsGrabbedReadsItsKeys) {
    TALVORN_REQUIRE_X_SERVER();
    using talvorn::platform::HeldKey;
    talvorn::testing::OtherXClient user;
    auto x = talvorn::platform::XcbEventDispatcher::open(*talvorn::testing::xDisplay());
    ASSERT_TRUE(x.has_value());
    SwitcherInputXcb input(*x);
    std::vector<HeldKey> keys;
    talvorn::platform::SwitcherInput::Handlers handlers;
    handlers.onKey = [&](const HeldKey& key) { keys.push_back(key); };
    input.setHandlers(std::move(handlers));
    ASSERT_TRUE(input.holdKeyboard());
    user.key(XK_Right, true);
    user.key(XK_Right, false);
    user.key(XK_Escape, true);
    user.key(XK_Escape, false);
    user.sync();
    EXPECT_TRUE(pumpUntil([&] { return keys.size() >= 2; })) << "held keys read: " << keys.size();
    input.releaseKeyboard();
    ASSERT_GE(keys.size(), 2u);
    EXPECT_EQ(keys[0].kind, HeldKey::Kind::right);
    EXPECT_EQ(keys[1].kind, HeldKey::Kind::escape);
}
