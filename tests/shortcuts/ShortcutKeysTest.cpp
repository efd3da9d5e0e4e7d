/*
 * Checks how Qt key events turn into the key codes, labels and modifier bits that shortcuts are
 * stored with. The key and its keypad flag give a code first, and the code together with the Qt
 * key then gives the label. Keys without a code of their own yield nothing, which a caller must
 * handle before it asks for a label. A second pass runs over the platform's own key table and asks
 * for labels by code alone.
 */
#include "TALVORN/shortcuts/ShortcutKeys.h"

#include "platform/hotkeys/VirtualKeyTable.h"
#include "tests/support/TestSupport.h"

namespace talvorn {
namespace {

// The keypad flag is part of the input because Qt uses one key value for both places: Key_Equal is
// 24 on the main block and 81 on the keypad.
struct KeyRow {
    int qtKey;
    bool keypad;
    quint32 code;
    QString label;
};

// Code 0 belongs to A, so zero cannot stand for "no key". Backtab, which Qt sends for Shift-Tab,
// shares 48 with Tab, and shift is kept in the modifiers instead. Function key codes follow no
// sequence (F1 is 122, F5 is 96, F8 is 100), so they need a lookup and cannot be computed from the
// number.
TEST(ShortcutKeysTest, QtKeysBecomeTheRecordsCodesAndReadableLabels) {
    const QList<KeyRow> rows{
        {Qt::Key_A, false, 0, "A"},
        {Qt::Key_S, false, 1, "S"},
        {Qt::Key_D, false, 2, "D"},
        {Qt::Key_C, false, 8, "C"},
        {Qt::Key_Z, false, 6, "Z"},
        {Qt::Key_1, false, 18, "1"},
        {Qt::Key_Equal, false, 24, "="},
        {Qt::Key_BracketRight, false, 30, "]"},
        {Qt::Key_Return, false, 36, "↩"},
        {Qt::Key_Tab, false, 48, "⇥"},
        {Qt::Key_Backtab, false, 48, "⇥"},
        {Qt::Key_Space, false, 49, "Space"},
        {Qt::Key_Backspace, false, 51, "⌫"},
        {Qt::Key_Escape, false, 53, "⎋"},
        {Qt::Key_Enter, true, 76, "⌤"},
        {Qt::Key_Delete, false, 117, "⌦"},
        {Qt::Key_Home, false, 115, "Home"},
        {Qt::Key_PageUp, false, 116, "Page Up"},
        {Qt::Key_End, false, 119, "End"},
        {Qt::Key_PageDown, false, 121, "Page Down"},
        {Qt::Key_Left, false, 123, "←"},
        {Qt::Key_Right, false, 124, "→"},
        {Qt::Key_Down, false, 125, "↓"},
        {Qt::Key_Up, false, 126, "↑"},
        {Qt::Key_Insert, false, 114, "Insert"},
        {Qt::Key_7, true, 89, "7"},
        {Qt::Key_Asterisk, true, 67, "*"},
        {Qt::Key_Equal, true, 81, "="},
        {Qt::Key_F1, false, 122, "F1"},
        {Qt::Key_F2, false, 120, "F2"},
        {Qt::Key_F3, false, 99, "F3"},
        {Qt::Key_F4, false, 118, "F4"},
        {Qt::Key_F5, false, 96, "F5"},
        {Qt::Key_F6, false, 97, "F6"},
        {Qt::Key_F7, false, 98, "F7"},
        {Qt::Key_F8, false, 100, "F8"},
        {Qt::Key_F9, false, 101, "F9"},
        {Qt::Key_F10, false, 109, "F10"},
        {Qt::Key_F11, false, 103, "F11"},
        {Qt::Key_F12, false, 111, "F12"},
        {Qt::Key_F13, false, 105, "F13"},
        {Qt::Key_F14, false, 107, "F14"},
        {Qt::Key_F15, false, 113, "F15"},
        {Qt::Key_F16, false, 106, "F16"},
        {Qt::Key_F17, false, 64, "F17"},
        {Qt::Key_F18, false, 79, "F18"},
        {Qt::Key_F19, false, 80, "F19"},
        {Qt::Key_F20, false, 90, "F20"},
    };
    for (const KeyRow& row : rows) {
        SCOPED_TRACE(row.label.toStdString());
        EXPECT_EQ(ShortcutKeys::virtualKeyCode(row.qtKey, row.keypad), row.code);
        // The label is asked for with the expected code, so a wrong code above does not upset this
        // check too.
        EXPECT_EQ(ShortcutKeys::keyLabel(row.code, row.qtKey), row.label);
    }
}

TEST(ShortcutKeysTest, EveryKeyOfThePlatformTableHasAPrintableLabel) {
    // Whatever key the hot-key backend can grab, a recorded label never holds a control character.
    for (const platform::VirtualKeyTable::Key& key : platform::VirtualKeyTable::keys()) {
        SCOPED_TRACE(key.name);
        // Key_unknown says nothing about the key, so the label has to come from the code alone.
        const std::optional<QString> label = ShortcutKeys::keyLabel(key.virtualKeyCode, Qt::Key_unknown);
        // The label is dereferenced below, so the test has to stop here if there is none.
        ASSERT_TRUE(label);
        // A space counts as printable, so a blank label would slip through the character check
        // that follows.
        EXPECT_FALSE(label->trimmed().isEmpty());
        // Runs over UTF-16 units, and isPrint() refuses surrogate halves, so a label character
        // outside the basic plane would fail here.
        for (const QChar character : *label)
            EXPECT_TRUE(character.isPrint()) << int(character.unicode());
    }
}

TEST(ShortcutKeysTest, KeysTheRecordsCannotNameHaveNoCode) {
    EXPECT_FALSE(ShortcutKeys::virtualKeyCode(Qt::Key_Shift, false));
    EXPECT_FALSE(ShortcutKeys::virtualKeyCode(Qt::Key_unknown, false));
    // F20 is the last function key with a code, so this is the first one past the end.
    EXPECT_FALSE(ShortcutKeys::virtualKeyCode(Qt::Key_F21, false));
    // Shift-1 types "!", which names no key position of its own.
    EXPECT_FALSE(ShortcutKeys::virtualKeyCode(Qt::Key_Exclam, false));
    EXPECT_FALSE(ShortcutKeys::virtualKeyCode(0x0436, false)); // a Cyrillic letter
    // Modifier keys have no code, so this separate question is what tells them from keys that
    // cannot be recorded.
    EXPECT_TRUE(ShortcutKeys::isModifierKey(Qt::Key_Meta));
    EXPECT_TRUE(ShortcutKeys::isModifierKey(Qt::Key_Super_L));
    EXPECT_FALSE(ShortcutKeys::isModifierKey(Qt::Key_A));
}

TEST(ShortcutKeysTest, SuperIsCommandAltOptionControlControl) {
    EXPECT_EQ(ShortcutKeys::modifiers(Qt::MetaModifier).rawValue, ShortcutModifiers::command);
    EXPECT_EQ(ShortcutKeys::modifiers(Qt::AltModifier).rawValue, ShortcutModifiers::option);
    EXPECT_EQ(ShortcutKeys::modifiers(Qt::ControlModifier).rawValue, ShortcutModifiers::control);
    // The keypad flag tells where a key sits and adds no bit: the result is exactly shift.
    EXPECT_EQ(ShortcutKeys::modifiers(Qt::ShiftModifier | Qt::KeypadModifier).rawValue,
              ShortcutModifiers::shift);
    // 1 + 2 + 4 + 8: the four flags map to separate bits and none is lost when they are combined.
    EXPECT_EQ(
        ShortcutKeys::modifiers(Qt::MetaModifier | Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier)
            .rawValue,
        15u);
}

} // namespace
} // namespace talvorn
