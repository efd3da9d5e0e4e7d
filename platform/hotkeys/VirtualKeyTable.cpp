/*
 * Answers key lookups from one compile-time table in static storage, so there is nothing to set
 * up, lock or free. find() binary searches it and keys() exposes the same array, so a listing and
 * a lookup cannot disagree. Both rely on the rows staying in ascending code order, which is
 * checked at build time. No keyboard layout is consulted: a code gives the same keysym everywhere,
 * and finding the physical key that produces it is left to the caller.
 */
#include "platform/hotkeys/VirtualKeyTable.h"

// Keysym values only (the X protocol's numbering); no Xlib.
#include <X11/XF86keysym.h>
#include <X11/keysym.h>
#include <algorithm>
#include <array>

namespace talvorn::platform {

namespace {

using Key = VirtualKeyTable::Key;

// Ascending by virtual key code, so find() can search it.
constexpr std::array keyTable{
    Key{0, XK_a, "A"},
    Key{1, XK_s, "S"},
    Key{2, XK_d, "D"},
    Key{3, XK_f, "F"},
    Key{4, XK_h, "H"},
    Key{5, XK_g, "G"},
    Key{6, XK_z, "Z"},
    Key{7, XK_x, "X"},
    Key{8, XK_c, "C"},
    Key{9, XK_v, "V"},
    Key{11, XK_b, "B"},
    Key{12, XK_q, "Q"},
    Key{13, XK_w, "W"},
    Key{14, XK_e, "E"},
    Key{15, XK_r, "R"},
    Key{16, XK_y, "Y"},
    Key{17, XK_t, "T"},
    Key{18, XK_1, "1"},
    Key{19, XK_2, "2"},
    Key{20, XK_3, "3"},
    Key{21, XK_4, "4"},
    Key{22, XK_6, "6"},
    Key{23, XK_5, "5"},
    Key{24, XK_equal, "="},
    Key{25, XK_9, "9"},
    Key{26, XK_7, "7"},
    Key{27, XK_minus, "-"},
    Key{28, XK_8, "8"},
    Key{29, XK_0, "0"},
    Key{30, XK_bracketright, "]"},
    Key{31, XK_o, "O"},
    Key{32, XK_u, "U"},
    Key{33, XK_bracketleft, "["},
    Key{34, XK_i, "I"},
    Key{35, XK_p, "P"},
    Key{36, XK_Return, "Return"},
    Key{37, XK_l, "L"},
    Key{38, XK_j, "J"},
    Key{39, XK_apostrophe, "'"},
    Key{40, XK_k, "K"},
    Key{41, XK_semicolon, ";"},
    Key{42, XK_backslash, "\\"},
    Key{43, XK_comma, ","},
    Key{44, XK_slash, "/"},
    Key{45, XK_n, "N"},
    Key{46, XK_m, "M"},
    Key{47, XK_period, "."},
    Key{48, XK_Tab, "Tab"},
    Key{49, XK_space, "Space"},
    Key{50, XK_grave, "`"},
    Key{51, XK_BackSpace, "Delete"},
    Key{53, XK_Escape, "Escape"},
    Key{64, XK_F17, "F17"},
    Key{65, XK_KP_Decimal, "Keypad ."},
    Key{67, XK_KP_Multiply, "Keypad *"},
    Key{69, XK_KP_Add, "Keypad +"},
    Key{72, XF86XK_AudioRaiseVolume, "Volume Up"},
    Key{73, XF86XK_AudioLowerVolume, "Volume Down"},
    Key{74, XF86XK_AudioMute, "Mute"},
    Key{75, XK_KP_Divide, "Keypad /"},
    Key{76, XK_KP_Enter, "Keypad Enter"},
    Key{78, XK_KP_Subtract, "Keypad -"},
    Key{79, XK_F18, "F18"},
    Key{80, XK_F19, "F19"},
    Key{81, XK_KP_Equal, "Keypad ="},
    Key{82, XK_KP_0, "Keypad 0"},
    Key{83, XK_KP_1, "Keypad 1"},
    Key{84, XK_KP_2, "Keypad 2"},
    Key{85, XK_KP_3, "Keypad 3"},
    Key{86, XK_KP_4, "Keypad 4"},
    Key{87, XK_KP_5, "Keypad 5"},
    Key{88, XK_KP_6, "Keypad 6"},
    Key{89, XK_KP_7, "Keypad 7"},
    Key{90, XK_F20, "F20"},
    Key{91, XK_KP_8, "Keypad 8"},
    Key{92, XK_KP_9, "Keypad 9"},
    Key{96, XK_F5, "F5"},
    Key{97, XK_F6, "F6"},
    Key{98, XK_F7, "F7"},
    Key{99, XK_F3, "F3"},
    Key{100, XK_F8, "F8"},
    Key{101, XK_F9, "F9"},
    Key{103, XK_F11, "F11"},
    Key{105, XK_F13, "F13"},
    Key{106, XK_F16, "F16"},
    Key{107, XK_F14, "F14"},
    Key{109, XK_F10, "F10"},
    Key{110, XK_Menu, "Menu"},
    Key{111, XK_F12, "F12"},
    Key{113, XK_F15, "F15"},
    // The PC keyboard's Insert sits where the Help key was.
    Key{114, XK_Insert, "Insert"},
    Key{115, XK_Home, "Home"},
    Key{116, XK_Prior, "Page Up"},
    Key{117, XK_Delete, "Forward Delete"},
    Key{118, XK_F4, "F4"},
    Key{119, XK_End, "End"},
    Key{120, XK_F2, "F2"},
    Key{121, XK_Next, "Page Down"},
    Key{122, XK_F1, "F1"},
    Key{123, XK_Left, "Left Arrow"},
    Key{124, XK_Right, "Right Arrow"},
    Key{125, XK_Down, "Down Arrow"},
    Key{126, XK_Up, "Up Arrow"},
};

// A row added out of order stops the build here rather than making find() miss keys at run time.
// Equal neighbours pass this test, and find() would then return the first of them.
static_assert(std::is_sorted(keyTable.begin(), keyTable.end(),
                             [](const Key& a, const Key& b) { return a.virtualKeyCode < b.virtualKeyCode; }));

} // namespace

// Takes a logarithmic search and returns a copy of the row; its name points at a string literal,
// so it stays valid for the whole run.
std::optional<VirtualKeyTable::Key> VirtualKeyTable::find(quint32 virtualKeyCode) {
    const auto it = std::lower_bound(keyTable.begin(), keyTable.end(), virtualKeyCode,
                                     [](const Key& key, quint32 code) { return key.virtualKeyCode < code; });
    // lower_bound gives the first row not below the code, which need not be a match: 10 lands on
    // the row for 11 and is rejected, while 127 runs off the end, so the end test must come before
    // the dereference.
    if (it == keyTable.end() || it->virtualKeyCode != virtualKeyCode)
        return std::nullopt;
    // The name can differ from the keysym's own: 51 yields XK_BackSpace named "Delete", and
    // XK_Delete is 117, "Forward Delete".
    return *it;
}

// A view of the static array, not a copy, so callers may keep it.
std::span<const VirtualKeyTable::Key> VirtualKeyTable::keys() {
    return keyTable;
}

} // namespace talvorn::platform
