/*
 * Checks the lookup from stored key codes to X keysyms, and the sentences that name a key
 * combination to the user. The first test asks for known codes and for refused ones, then walks
 * the complete table for repeated keysyms. The second gives pairs of code and modifiers to the
 * message functions and compares the exact text, so new wording there has to be entered here too.
 */
#include "platform/hotkeys/VirtualKeyTable.h"

#include "platform/hotkeys/HotKeyMessages.h"
#include "tests/support/TestSupport.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>
#include <set>

using talvorn::platform::HotKeyCombination;
using talvorn::platform::HotKeyMessages;
using talvorn::platform::VirtualKeyTable;

namespace {

constexpr quint32 controlOptionCommand =
    HotKeyCombination::control | HotKeyCombination::option | HotKeyCombination::command;

} // namespace

TEST(VirtualKeyTableTest, TranslatesTheStoredCodesToKeysyms) {
    // The codes follow no alphabet or number order (0 is the letter a, 6 is z, 29 is the digit 0),
    // so each expected keysym is written out. Since 0 is a real key, a missing key has to show as
    // an empty result and not as code 0.
    const std::vector<std::pair<quint32, quint32>> cases{
        {123, XK_Left},     {124, XK_Right},
        {125, XK_Down},     {126, XK_Up},
        {36, XK_Return},    {8, XK_c},
        {6, XK_z},          {0, XK_a},
        {49, XK_space},     {53, XK_Escape},
        {51, XK_BackSpace}, {117, XK_Delete},
        {76, XK_KP_Enter},  {122, XK_F1},
        {120, XK_F2},       {99, XK_F3},
        {118, XK_F4},       {96, XK_F5},
        {111, XK_F12},      {105, XK_F13},
        {90, XK_F20},       {29, XK_0},
        {18, XK_1},         {25, XK_9},
        {27, XK_minus},     {24, XK_equal},
        {50, XK_grave},     {42, XK_backslash},
        {82, XK_KP_0},      {92, XK_KP_9},
        {69, XK_KP_Add},    {115, XK_Home},
        {121, XK_Next},     {72, XF86XK_AudioRaiseVolume},
    };
    for (const auto& [code, keysym] : cases) {
        const auto key = VirtualKeyTable::find(code);
        // The assertion stops the test before an empty result would be dereferenced on the next
        // line.
        ASSERT_TRUE(key.has_value()) << code;
        EXPECT_EQ(key->keysym, keysym) << code;
    }
    // Modifier keys, Fn, the JIS and ISO-only keys and codes past the range are not keys to grab.
    for (const quint32 code : {10u, 52u, 54u, 55u, 56u, 57u,  58u,  59u,  60u,  61u,
                               62u, 63u, 71u, 93u, 94u, 102u, 104u, 127u, 128u, 1000u})
        EXPECT_FALSE(VirtualKeyTable::find(code).has_value()) << code;

    // One key per code, and no keysym reached from two codes.
    std::set<quint32> keysyms;
    for (const auto& key : VirtualKeyTable::keys())
        EXPECT_TRUE(keysyms.insert(key.keysym).second) << key.virtualKeyCode;
}

TEST(HotKeyMessagesTest, SentencesNameTheCombination) {
    EXPECT_EQ(HotKeyMessages::combinationText({123, controlOptionCommand}),
              QStringLiteral("Ctrl+Alt+Super+Left Arrow"));
    // 15 sets the four lowest bits and brings out all four modifier names, in the fixed order
    // Ctrl, Alt, Shift, Super.
    EXPECT_EQ(HotKeyMessages::combinationText({8, 15}), QStringLiteral("Ctrl+Alt+Shift+Super+C"));
    // 63 is among the codes the table refuses above, so the text falls back to the number and
    // still names the modifier.
    EXPECT_EQ(HotKeyMessages::combinationText({63, HotKeyCombination::command}),
              QStringLiteral("Super+key 63"));
    EXPECT_EQ(
        HotKeyMessages::takenByAnotherApplication({36, controlOptionCommand}).message,
        QStringLiteral("Ctrl+Alt+Super+Return is already used by another application or by the desktop; free "
                       "it there or choose another shortcut."));
}
