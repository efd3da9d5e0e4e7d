/*
 * Pins the complete table of default window shortcuts: five arrangements, each with its key code,
 * label and the same three modifiers. Comparing whole maps makes an added, missing or changed
 * entry fail.
 */
#include "TALVORN/vocabulary/DefaultWindowShortcuts.h"

#include "tests/support/TestSupport.h"

namespace talvorn {
namespace {

TEST(DefaultWindowShortcutsTest, HoldCtrlAltSuperWithTheArrangementsKeys) {
    const ShortcutModifiers ctrlAltSuper(ShortcutModifiers::command | ShortcutModifiers::option |
                                         ShortcutModifiers::control);
    const auto& defaults = defaultWindowShortcuts();
    const QMap<WindowArrangement, KeyboardShortcut> expected{
        {WindowArrangement::leftHalf, {123, QStringLiteral("←"), ctrlAltSuper}},
        {WindowArrangement::rightHalf, {124, QStringLiteral("→"), ctrlAltSuper}},
        {WindowArrangement::maximize, {36, QStringLiteral("↩"), ctrlAltSuper}},
        {WindowArrangement::center, {8, QStringLiteral("C"), ctrlAltSuper}},
        {WindowArrangement::restore, {6, QStringLiteral("Z"), ctrlAltSuper}},
    };
    EXPECT_EQ(defaults, expected);
    for (const KeyboardShortcut& value : defaults)
        EXPECT_TRUE(value.isValid()) << value.displayText().toStdString();
    // The text lists the modifiers as Ctrl, Alt, Super, whatever order they were combined in
    // above.
    EXPECT_EQ(defaults.value(WindowArrangement::leftHalf).displayText(), QStringLiteral("Ctrl+Alt+Super+←"));
    // Equal addresses show that calls return one shared table, so a caller may keep the reference
    // or take iterators from separate calls.
    EXPECT_EQ(&defaults, &defaultWindowShortcuts());
}

} // namespace
} // namespace talvorn
