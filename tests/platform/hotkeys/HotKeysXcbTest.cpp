#include "platform/hotkeys/HotKeysXcb.h"

#include "platform/keyboard/KeyPosition.h"
#include "platform/x11/XcbEventDispatcher.h"
#include "tests/support/OtherXClient.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <X11/keysym.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

using talvorn::platform::HotKeyCombination;
using talvorn::platform::HotKeysXcb;

namespace {

constexpr quint32 allFour = HotKeyCombination::control | HotKeyCombination::option |
                            HotKeyCombination::shift | HotKeyCombination::command;
constexpr quint16 allFourMask = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_4;

constexpr int badAccess = talvorn::testing::OtherXClient::badAccess;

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

// Changes the server's keyboard mapping for as long as it lives, reading the mapping afresh each time
// (xcb_key_symbols would answer from its cache).
class MappingChange {
public:
    explicit MappingChange(xcb_connection_t* connection)
        : m_connection(connection) {
        const xcb_setup_t* setup = xcb_get_setup(m_connection);
        m_first = setup->min_keycode;
        m_count = quint8(setup->max_keycode - setup->min_keycode + 1);
        m_original = read();
        std::unique_ptr<xcb_get_modifier_mapping_reply_t, decltype(&std::free)> modifiers(
            xcb_get_modifier_mapping_reply(m_connection, xcb_get_modifier_mapping(m_connection), nullptr),
            &std::free);
        m_perModifier = modifiers->keycodes_per_modifier;
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(modifiers.get());
        m_originalModifiers.assign(codes, codes + 8 * m_perModifier);
    }
    ~MappingChange() {
        if (m_replaced != 0)
            setRow(m_replaced, row(m_original, m_replaced));
        if (m_movedTo != 0) {
            setRow(m_movedTo, std::vector<xcb_keysym_t>(m_perKeycode, XCB_NO_SYMBOL));
            setRow(m_movedFrom, row(m_original, m_movedFrom));
        }
        if (m_modifiersChanged)
            setModifiers(m_originalModifiers);
    }

    // Moves `keysym` from its key to a key code that has no symbols; answers {from, to}, {0, 0} when the
    // keyboard has no free key code.
    std::pair<xcb_keycode_t, xcb_keycode_t> move(xcb_keysym_t keysym) {
        for (int i = 0; i < m_count; ++i) {
            const auto keycode = xcb_keycode_t(m_first + i);
            const std::vector<xcb_keysym_t> symbols = row(m_original, keycode);
            if (m_movedFrom == 0 && std::ranges::find(symbols, keysym) != symbols.end())
                m_movedFrom = keycode;
            if (m_movedTo == 0 &&
                std::ranges::all_of(symbols, [](xcb_keysym_t s) { return s == XCB_NO_SYMBOL; }))
                m_movedTo = keycode;
        }
        if (m_movedFrom == 0 || m_movedTo == 0)
            return {0, 0};
        setRow(m_movedTo, row(m_original, m_movedFrom));
        setRow(m_movedFrom, std::vector<xcb_keysym_t>(m_perKeycode, XCB_NO_SYMBOL));
        return {m_movedFrom, m_movedTo};
    }

    // Puts `with` (lower and upper case) on the key of `keysym` instead, as a layout of another script
    // does; answers that key code, 0 when no key has the keysym.
    xcb_keycode_t replace(xcb_keysym_t keysym, xcb_keysym_t lower, xcb_keysym_t upper) {
        for (int i = 0; i < m_count && m_replaced == 0; ++i) {
            const auto keycode = xcb_keycode_t(m_first + i);
            const std::vector<xcb_keysym_t> symbols = row(m_original, keycode);
            if (std::ranges::find(symbols, keysym) != symbols.end())
                m_replaced = keycode;
        }
        if (m_replaced == 0)
            return 0;
        std::vector<xcb_keysym_t> symbols(m_perKeycode, XCB_NO_SYMBOL);
        symbols[0] = lower;
        if (m_perKeycode > 1)
            symbols[1] = upper;
        setRow(m_replaced, symbols);
        return m_replaced;
    }

    // Moves the keys of modifier row `from` (0 Shift … 7 Mod5) to the empty row `to`.
    bool moveModifier(int from, int to) {
        std::vector<xcb_keycode_t> changed = m_originalModifiers;
        for (int i = 0; i < m_perModifier; ++i) {
            if (changed[to * m_perModifier + i] != 0)
                return false;
            std::swap(changed[from * m_perModifier + i], changed[to * m_perModifier + i]);
        }
        m_modifiersChanged = setModifiers(changed);
        return m_modifiersChanged;
    }

private:
    std::vector<xcb_keysym_t> read() {
        std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> reply(
            xcb_get_keyboard_mapping_reply(m_connection,
                                           xcb_get_keyboard_mapping(m_connection, m_first, m_count), nullptr),
            &std::free);
        m_perKeycode = reply->keysyms_per_keycode;
        const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(reply.get());
        return {symbols, symbols + xcb_get_keyboard_mapping_keysyms_length(reply.get())};
    }
    std::vector<xcb_keysym_t> row(const std::vector<xcb_keysym_t>& all, xcb_keycode_t keycode) const {
        const auto begin = all.begin() + (keycode - m_first) * m_perKeycode;
        return {begin, begin + m_perKeycode};
    }
    void setRow(xcb_keycode_t keycode, const std::vector<xcb_keysym_t>& symbols) {
        xcb_change_keyboard_mapping(m_connection, 1, keycode, m_perKeycode, symbols.data());
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }
    bool setModifiers(const std::vector<xcb_keycode_t>& codes) {
        std::unique_ptr<xcb_set_modifier_mapping_reply_t, decltype(&std::free)> reply(
            xcb_set_modifier_mapping_reply(
                m_connection, xcb_set_modifier_mapping(m_connection, m_perModifier, codes.data()), nullptr),
            &std::free);
        return reply && reply->status == XCB_MAPPING_STATUS_SUCCESS;
    }

    xcb_connection_t* m_connection;
    xcb_keycode_t m_first = 0;
    quint8 m_count = 0;
    quint8 m_perKeycode = 0;
    int m_perModifier = 0;
    std::vector<xcb_keysym_t> m_original;
    std::vector<xcb_keycode_t> m_originalModifiers;
    xcb_keycode_t m_movedFrom = 0;
    xcb_keycode_t m_movedTo = 0;
    bool m_modifiersChanged = false;
    xcb_keycode_t m_replaced = 0;
};

} // namespace

// Each test uses keys of its own: the tests of a `make test` run share one X server.
TEST(HotKeysXcbTest, AGrabHoldsTheKeyInEveryLockStateUntilDestroyed) {
    TALVORN_REQUIRE_X_SERVER();
    auto hotKeys = connectHotKeys();
    ASSERT_TRUE(hotKeys);
    auto grab = hotKeys->grab(
        {101 /* F9 */, allFour}, [] {}, [] {});
    ASSERT_OK(grab);

    talvorn::testing::OtherXClient other;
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
    talvorn::testing::OtherXClient other;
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

    talvorn::testing::OtherXClient user;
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

// The server's keyboard mapping changes under held grabs (xmodmap, a layout switch): each grab must follow
// its key to the new key code and its lock variants to the new Num Lock bit.
TEST(HotKeysXcbTest, AGrabFollowsItsKeyToTheKeyCodeOfANewMapping) {
    TALVORN_REQUIRE_X_SERVER();
    talvorn::testing::OtherXClient user;
    MappingChange mapping(user.connection());
    auto hotKeys = connectHotKeys();
    ASSERT_TRUE(hotKeys);
    int pressed = 0;
    int released = 0;
    auto grab = hotKeys->grab(
        {100 /* F8 */, allFour}, [&] { ++pressed; }, [&] { ++released; });
    ASSERT_OK(grab);

    const auto [from, to] = mapping.move(XK_F8);
    ASSERT_NE(to, 0) << "the keyboard has no free key code to move F8 to";
    const xcb_keysym_t modifiers[] = {XK_Control_L, XK_Alt_L, XK_Shift_L, XK_Super_L};
    // The grab is taken again once the notification has been read; until then the key goes elsewhere.
    for (int attempt = 0; attempt < 20 && pressed == 0; ++attempt) {
        for (const xcb_keysym_t modifier : modifiers)
            user.key(modifier, true);
        user.rawKey(to, true);
        user.rawKey(to, false);
        for (const xcb_keysym_t modifier : modifiers)
            user.key(modifier, false);
        pumpUntil([&] { return released > 0; }, 150);
    }
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(released, 1);
    EXPECT_EQ(user.probe(to, allFourMask | XCB_MOD_MASK_2), badAccess) << "the Num Lock variant moved along";
    EXPECT_EQ(user.probe(from, allFourMask), 0) << "the old key code is given back";
    EXPECT_EQ(user.probe(from, allFourMask | XCB_MOD_MASK_LOCK), 0);
}

TEST(HotKeysXcbTest, WhenNumLockMovesToAnotherModifierTheGrabsCoverItsNewBit) {
    TALVORN_REQUIRE_X_SERVER();
    talvorn::testing::OtherXClient user;
    MappingChange mapping(user.connection());
    auto hotKeys = connectHotKeys();
    ASSERT_TRUE(hotKeys);
    auto grab = hotKeys->grab(
        {97 /* F6 */, allFour}, [] {}, [] {});
    ASSERT_OK(grab);
    const xcb_keycode_t f6 = user.keycode(XK_F6);
    ASSERT_EQ(user.probe(f6, allFourMask | XCB_MOD_MASK_3), 0);

    // Mod2 (row 4) holds Num Lock on this server; Mod3 (row 5) is empty.
    ASSERT_TRUE(mapping.moveModifier(4, 5)) << "the server refused the new modifier mapping";
    pumpUntil([] { return false; }, 500);
    EXPECT_EQ(user.probe(f6, allFourMask | XCB_MOD_MASK_3), badAccess);
    EXPECT_EQ(user.probe(f6, allFourMask | XCB_MOD_MASK_3 | XCB_MOD_MASK_LOCK), badAccess);
    EXPECT_EQ(user.probe(f6, allFourMask | XCB_MOD_MASK_2), 0) << "the old Num Lock variant is given back";
    EXPECT_EQ(user.probe(f6, allFourMask), badAccess) << "the plain variant was never let go";
}

// A keymap with Cyrillic letters alone has no "a" anywhere: a shortcut recorded on that key (which the
// recorder names by its US letter) still grabs it.
TEST(HotKeysXcbTest, ALatinLetterMissingFromTheLayoutIsGrabbedOnTheKeyItWasRecordedOn) {
    TALVORN_REQUIRE_X_SERVER();
    talvorn::testing::OtherXClient user;
    MappingChange mapping(user.connection());
    const xcb_keycode_t key = mapping.replace(XK_a, XK_Cyrillic_ef, XK_Cyrillic_EF);
    ASSERT_NE(key, 0) << "the keyboard has no key for a";
    ASSERT_EQ(talvorn::platform::KeyPosition::referenceKeycode(XK_a), std::optional<quint32>(key))
        << "the server's keyboard does not use the evdev key codes";
    auto hotKeys = connectHotKeys();
    ASSERT_TRUE(hotKeys);
    int pressed = 0;
    int released = 0;
    auto grab = hotKeys->grab(
        {0 /* A */, allFour}, [&] { ++pressed; }, [&] { ++released; });
    ASSERT_OK(grab);
    EXPECT_EQ(user.probe(key, allFourMask), badAccess);

    const xcb_keysym_t modifiers[] = {XK_Control_L, XK_Alt_L, XK_Shift_L, XK_Super_L};
    for (const xcb_keysym_t modifier : modifiers)
        user.key(modifier, true);
    user.rawKey(key, true);
    user.rawKey(key, false);
    for (const xcb_keysym_t modifier : modifiers)
        user.key(modifier, false);
    EXPECT_TRUE(pumpUntil([&] { return released > 0; }));
    EXPECT_EQ(pressed, 1);
}

namespace talvorn::platform {
void PrintTo(const HoldKeyPress& key, std::ostream* out) {
    *out << "{key " << std::hex << key.key << std::dec << ", modifiers " << key.modifiers.toInt() << ", \""
         << key.text.toStdString() << "\"}";
}
} // namespace talvorn::platform

namespace {

// Another client's grab of the whole keyboard: whether it took it.
bool grabKeyboard(talvorn::testing::OtherXClient& other) {
    xcb_connection_t* c = other.connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    std::unique_ptr<xcb_grab_keyboard_reply_t, decltype(&std::free)> reply(
        xcb_grab_keyboard_reply(c, xcb_grab_keyboard(c, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC,
                                                     XCB_GRAB_MODE_ASYNC),
                                nullptr),
        &std::free);
    return reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
}

void ungrabKeyboard(talvorn::testing::OtherXClient& other) {
    xcb_ungrab_keyboard(other.connection(), XCB_CURRENT_TIME);
    other.sync();
}

// Whether another client could take the keyboard now (given back at once).
bool keyboardIsFree(talvorn::testing::OtherXClient& other) {
    const bool free = grabKeyboard(other);
    ungrabKeyboard(other);
    return free;
}

void tap(talvorn::testing::OtherXClient& user, xcb_keysym_t keysym, xcb_keysym_t modifier = 0) {
    if (modifier)
        user.key(modifier, true);
    user.key(keysym, true);
    user.key(keysym, false);
    if (modifier)
        user.key(modifier, false);
}

} // namespace

// The launcher's hot key opens a panel that has the keyboard only once the window manager focused it:
// the hold takes every key meanwhile, in order, as the field would have been given them.
TEST(HotKeysXcbTest, AKeyboardHoldTakesEveryKeyInOrderUntilReleasedOrItsBoundRunsOut) {
    TALVORN_REQUIRE_X_SERVER();
    using talvorn::platform::HoldKeyPress;
    auto hotKeys = connectHotKeys();
    ASSERT_TRUE(hotKeys);
    talvorn::testing::OtherXClient user;
    std::vector<HoldKeyPress> keys;
    auto hold = hotKeys->holdKeyboard([&](const HoldKeyPress& key) { keys.push_back(key); }, std::chrono::seconds(10));
    ASSERT_TRUE(hold);
    EXPECT_TRUE(hold->isHeld());
    EXPECT_FALSE(keyboardIsFree(user));

    tap(user, XK_x);
    tap(user, XK_t, XK_Shift_L);
    tap(user, XK_BackSpace);
    tap(user, XK_a, XK_Control_L);
    tap(user, XK_Return);
    user.sync();
    ASSERT_TRUE(pumpUntil([&] { return keys.size() >= 5; })) << "waited for five held keys, got " << keys.size();
    const std::vector<HoldKeyPress> expected = {
        {Qt::Key_X, Qt::NoModifier, QStringLiteral("x")},
        {Qt::Key_T, Qt::ShiftModifier, QStringLiteral("T")},
        {Qt::Key_Backspace, Qt::NoModifier, {}},
        {Qt::Key_A, Qt::ControlModifier, {}}, // a shortcut types nothing
        {Qt::Key_Return, Qt::NoModifier, {}},
    };
    EXPECT_EQ(keys, expected);

    hold->release();
    EXPECT_FALSE(hold->isHeld());
    EXPECT_TRUE(keyboardIsFree(user));
    tap(user, XK_q);
    user.sync();
    pumpUntil([] { return false; }, 200);
    EXPECT_EQ(keys.size(), 5u) << "a key pressed after the release reached the hold";

    // Nobody releases this one: its bound gives the keyboard back.
    auto forgotten = hotKeys->holdKeyboard([](const HoldKeyPress&) {}, std::chrono::milliseconds(150));
    ASSERT_TRUE(forgotten);
    EXPECT_TRUE(pumpUntil([&] { return !forgotten->isHeld(); }, 3000)) << "waited for the bound to release the hold";
    EXPECT_TRUE(keyboardIsFree(user));
}

TEST(HotKeysXcbTest, AKeyboardAnotherClientHoldsCannotBeHeld) {
    TALVORN_REQUIRE_X_SERVER();
    auto hotKeys = connectHotKeys();
    ASSERT_TRUE(hotKeys);
    talvorn::testing::OtherXClient other;
    ASSERT_TRUE(grabKeyboard(other));
    EXPECT_EQ(hotKeys->holdKeyboard([](const talvorn::platform::HoldKeyPress&) {}, std::chrono::seconds(1)), nullptr);
    ungrabKeyboard(other);
}

// The panel a hot key opens can have the focus before the hot key is up. Letting go of the keyboard
// then would send the key's release to the panel, and the hot keys, never told, would take the next
// press for auto-repeat: every second press opened nothing.
TEST(HotKeysXcbTest, AHoldReleasedWhileItsHotKeyIsDownWaitsForTheKeyToComeUp) {
    TALVORN_REQUIRE_X_SERVER();
    using talvorn::platform::HoldKeyPress;
    auto hotKeys = connectHotKeys();
    ASSERT_TRUE(hotKeys);
    talvorn::testing::OtherXClient user;
    int pressed = 0;
    int released = 0;
    std::unique_ptr<talvorn::platform::KeyboardHold> hold;
    std::vector<HoldKeyPress> keys;
    auto grab = hotKeys->grab(
        {115 /* Home */, HotKeyCombination::control | HotKeyCombination::option},
        [&] {
            ++pressed;
            hold = hotKeys->holdKeyboard([&](const HoldKeyPress& key) { keys.push_back(key); }, std::chrono::seconds(10));
        },
        [&] { ++released; });
    ASSERT_OK(grab);

    for (int round = 1; round <= 2; ++round) {
        user.key(XK_Control_L, true);
        user.key(XK_Alt_L, true);
        user.key(XK_Home, true);
        user.sync();
        ASSERT_TRUE(pumpUntil([&] { return pressed == round && hold; })) << "round " << round << ": waited for the press";
        hold->release(); // the panel has the focus while the key is still down
        tap(user, XK_z);
        user.key(XK_Home, false);
        user.key(XK_Alt_L, false);
        user.key(XK_Control_L, false);
        user.sync();
        EXPECT_TRUE(pumpUntil([&] { return released == round && !hold->isHeld(); }))
            << "round " << round << ": waited for the release to reach the hot key and end the hold";
        EXPECT_TRUE(keyboardIsFree(user));
        hold.reset();
    }
    // The key pressed while the hot key was down was still the hold's: given to the panel, not lost.
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0], (HoldKeyPress{Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier, {}}));
    EXPECT_EQ(pressed, 2);
}

// A hold can end before its hot key is up: the launcher closes at once when its panel loses the
// focus, and on a busy machine the key's release can come after the hold's bound. Let go then, the
// release would go to the focused window, the hot key would stay held for good, and its next press
// be taken for a repeat and dropped.
TEST(HotKeysXcbTest, AHoldThatEndsWhileItsHotKeyIsDownLeavesTheNextPressToTheHotKey) {
    TALVORN_REQUIRE_X_SERVER();
    auto hotKeys = connectHotKeys();
    ASSERT_TRUE(hotKeys);
    talvorn::testing::OtherXClient user;
    struct Case {
        const char* name;
        std::chrono::milliseconds bound;
        bool givenUp;
    };
    const Case cases[] = {
        {"the bound ran out", std::chrono::milliseconds(100), false},
        {"the panel closed", std::chrono::seconds(10), true},
        {"the bound ran out again", std::chrono::milliseconds(100), false},
    };
    int pressed = 0;
    int released = 0;
    std::chrono::milliseconds bound{0};
    std::unique_ptr<talvorn::platform::KeyboardHold> hold;
    auto grab = hotKeys->grab(
        {119 /* End */, HotKeyCombination::control | HotKeyCombination::option},
        [&] {
            ++pressed;
            hold = hotKeys->holdKeyboard([](const talvorn::platform::HoldKeyPress&) {}, bound);
        },
        [&] { ++released; });
    ASSERT_OK(grab);

    int round = 0;
    for (const Case& c : cases) {
        ++round;
        bound = c.bound;
        user.key(XK_Control_L, true);
        user.key(XK_Alt_L, true);
        user.key(XK_End, true);
        user.sync();
        ASSERT_TRUE(pumpUntil([&] { return pressed == round && hold; })) << c.name << ": the press reached the hot key";
        if (c.givenUp)
            hold.reset();
        else
            ASSERT_TRUE(pumpUntil([&] { return !hold->isHeld(); })) << c.name;
        user.key(XK_End, false);
        user.key(XK_Alt_L, false);
        user.key(XK_Control_L, false);
        user.sync();
        EXPECT_TRUE(pumpUntil([&] { return released == round; })) << c.name << ": the release reached the hot key";
        EXPECT_TRUE(pumpUntil([&] { return keyboardIsFree(user); })) << c.name << ": the keyboard came back";
        hold.reset();
    }
    EXPECT_EQ(pressed, 3);
}

namespace {

// The input-only window the hot keys lay under every other window once a modifier key of theirs is
// held by another client (FrameKeyGrabs says why); none while there is none.
bool hasBackstop(xcb_connection_t* c) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr), &std::free);
    if (!tree)
        return false;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> name(
            xcb_get_property_reply(c, xcb_get_property(c, 0, children[i], XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 16),
                                   nullptr),
            &std::free);
        if (name && xcb_get_property_value_length(name.get()) >= 17 &&
            std::memcmp(xcb_get_property_value(name.get()), "talvorn-shortcuts", 17) == 0)
            return true;
    }
    return false;
}

} // namespace

// A window manager that takes over and holds Super for itself (icewm, for its menu) hands the key
// after Super back past every root grab; the hot keys then lay their backstop, also when that manager
// came after the keys were grabbed, and take it away with them.
TEST(HotKeysXcbTest, AModifierKeyAnotherClientTakesOverBringsTheBackstop) {
    TALVORN_REQUIRE_X_SERVER();
    talvorn::testing::OtherXClient manager;
    xcb_connection_t* c = manager.connection();
    ASSERT_FALSE(hasBackstop(c)) << "a backstop is left from an earlier test";
    auto hotKeys = connectHotKeys();
    ASSERT_TRUE(hotKeys);
    auto grab = hotKeys->grab({111 /* Page Down */, allFour & ~HotKeyCombination::shift}, [] {}, [] {});
    ASSERT_OK(grab);
    pumpUntil([] { return false; }, 200);
    EXPECT_FALSE(hasBackstop(c)) << "no client holds Super yet";

    // The new manager grabs both Super keys at any modifiers and publishes itself.
    constexpr quint16 anyModifier = 0x8000;
    ASSERT_EQ(manager.grab(XK_Super_L, anyModifier), 0);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const char name[] = "_NET_SUPPORTING_WM_CHECK";
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof(name) - 1, name), nullptr), &std::free);
    ASSERT_TRUE(atom);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> check(
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr),
        &std::free);
    ASSERT_TRUE(check && xcb_get_property_value_length(check.get()) == 4);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, atom->atom, XCB_ATOM_WINDOW, 32, 1,
                        xcb_get_property_value(check.get()));
    manager.sync();
    EXPECT_TRUE(pumpUntil([&] { return hasBackstop(c); }, 5000)) << "no backstop after the new manager took Super";

    grab->reset();
    hotKeys.reset();
    manager.ungrab(XK_Super_L, anyModifier);
    EXPECT_TRUE(pumpUntil([&] { return !hasBackstop(c); }, 2000)) << "the backstop outlived the hot keys";
}

// Two backstops of one process (the hot keys' and the switcher's) each keep themselves at the bottom
// when a managed window goes there, never when the other does: otherwise they would restack each
// other without end.
TEST(HotKeysXcbTest, TwoBackstopsSettleAtTheBottom) {
    TALVORN_REQUIRE_X_SERVER();
    talvorn::testing::OtherXClient manager;
    xcb_connection_t* c = manager.connection();
    constexpr quint16 anyModifier = 0x8000;
    ASSERT_EQ(manager.grab(XK_Super_L, anyModifier), 0);
    auto first = connectHotKeys();
    auto second = connectHotKeys();
    ASSERT_TRUE(first && second);
    const HotKeyCombination combination{109 /* End */, HotKeyCombination::command | HotKeyCombination::control};
    auto one = first->grab(combination, [] {}, [] {});
    auto other = second->grab({combination.keyCode, combination.modifiers | HotKeyCombination::option}, [] {}, [] {});
    ASSERT_OK(one);
    ASSERT_OK(other);
    ASSERT_TRUE(pumpUntil([&] { return hasBackstop(c); }, 2000));

    // Watch the root's children for restacking while both live.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const quint32 mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    manager.sync();
    pumpUntil([] { return false; }, 300);
    int restacks = 0;
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
        restacks += (event->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY;
        std::free(event);
    }
    pumpUntil([] { return false; }, 500);
    manager.sync();
    restacks = 0;
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
        restacks += (event->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY;
        std::free(event);
    }
    EXPECT_LT(restacks, 3) << "the backstops kept restacking each other";
    const quint32 none = 0;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &none);
    one->reset();
    other->reset();
    first.reset();
    second.reset();
    manager.ungrab(XK_Super_L, anyModifier);
}

namespace {

// Writes the root's _NET_SUPPORTING_WM_CHECK again, as a window manager that takes over does.
void announceWindowManager(talvorn::testing::OtherXClient& manager) {
    xcb_connection_t* c = manager.connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const char name[] = "_NET_SUPPORTING_WM_CHECK";
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof(name) - 1, name), nullptr), &std::free);
    ASSERT_TRUE(atom);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> check(
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr),
        &std::free);
    ASSERT_TRUE(check);
    const xcb_window_t none = XCB_WINDOW_NONE;
    const bool named = xcb_get_property_value_length(check.get()) == 4;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, atom->atom, XCB_ATOM_WINDOW, 32, 1,
                        named ? xcb_get_property_value(check.get()) : &none);
    manager.sync();
}

} // namespace

TEST(HotKeysXcbTest, AKeyTheOldWindowManagerHeldCanBeTakenOnceTheNewOneAnnouncesItself) {
    TALVORN_REQUIRE_X_SERVER();
    auto hotKeys = connectHotKeys();
    ASSERT_TRUE(hotKeys);
    int replaced = 0;
    hotKeys->setOnWindowManagerReplaced([&] { ++replaced; });
    const HotKeyCombination combination{109 /* F10 */, allFour};
    {
        talvorn::testing::OtherXClient oldManager;
        ASSERT_EQ(oldManager.grab(XK_F10, allFourMask), 0);
        ASSERT_FALSE(hotKeys->grab(combination, [] {}, [] {}).has_value());
        // The old manager leaves: its connection, and every grab it held, go with it.
    }
    talvorn::testing::OtherXClient newManager;
    announceWindowManager(newManager);
    EXPECT_TRUE(pumpUntil([&] { return replaced > 0; }, 5000)) << "no word of the new window manager";
    EXPECT_EQ(replaced, 1) << "one announcement, one call";
    const auto grab = hotKeys->grab(combination, [] {}, [] {});
    EXPECT_OK(grab);

    // Once the function is taken away, an announcement calls nothing.
    hotKeys->setOnWindowManagerReplaced({});
    announceWindowManager(newManager);
    pumpUntil([] { return false; }, 1200);
    EXPECT_EQ(replaced, 1);
}
