/*
 * Checks a catalogue entry as a plain value, with no model or window behind it. The helpers build
 * an entry whose module is on, whose permission is granted and which is not being recorded; a test
 * then spoils single fields and reads back the status text, search result or assignment. Conflicts
 * are worked out over a whole list of entries, because a clash needs at least two of them. The
 * switcher gets special care throughout: its keys also stand for the same keys with Shift.
 */
#include "TALVORN/shell/shortcutspage/ShortcutCatalogEntry.h"

#include "tests/support/TestSupport.h"

namespace talvorn {
namespace {

using A = ShortcutActionID;
using State = GlobalHotKeyRegistrationState;

constexpr quint64 command = ShortcutModifiers::command;
constexpr quint64 option = ShortcutModifiers::option;
constexpr quint64 control = ShortcutModifiers::control;
constexpr quint64 shift = ShortcutModifiers::shift;

KeyboardShortcut keys(quint32 keyCode, const QString& label, quint64 modifiers) {
    return {keyCode, label, ShortcutModifiers(modifiers)};
}

// The fields are filled by position, so a field added or moved in ShortcutCatalogEntry has to be
// followed here. The defaults describe a working entry, which leaves each test to state just what
// differs.
ShortcutCatalogEntry entry(const ShortcutActionID& id, std::optional<KeyboardShortcut> shortcut,
                           State registration = State::active) {
    return {id, id.title(), std::move(shortcut), registration, true, true, false};
}

TEST(ShortcutCatalogEntryTest, StatusTakesTheFirstRuleThatApplies) {
    // Both "no keys" and "module off" hold here; the missing keys win.
    ShortcutCatalogEntry unassigned = entry(A::awakeToggle(), std::nullopt);
    unassigned.moduleEnabled = false;
    EXPECT_EQ(unassigned.statusText(), "Not assigned");

    // Module off and recording both hold, and the module rule comes first.
    ShortcutCatalogEntry off = entry(A::awakeToggle(), keys(0, "A", command));
    off.moduleEnabled = false;
    off.recording = true;
    EXPECT_EQ(off.statusText(), "Module is off");

    // Recording hides the missing permission. Clearing the flag below lets the permission text
    // through, although the registration is still active.
    ShortcutCatalogEntry paused = entry(A::window(WindowArrangement::leftHalf), keys(0, "A", command));
    paused.recording = true;
    paused.permissionGranted = false;
    EXPECT_EQ(paused.statusText(), "Paused while recording");

    paused.recording = false;
    EXPECT_EQ(paused.statusText(), "Needs an X11 session with a window manager");

    // The registration decides the text once keys are set, the module is on, nothing records and
    // permission is there.
    const KeyboardShortcut assigned = keys(0, "A", command);
    EXPECT_EQ(entry(A::radial(), assigned, State::inactive).statusText(), "Inactive in the current context");
    EXPECT_EQ(entry(A::radial(), assigned, State::active).statusText(), "Active");
    EXPECT_EQ(entry(A::radial(), assigned, State::conflict).statusText(), "Could not register this shortcut");
}

TEST(ShortcutCatalogEntryTest, SearchMatchesEveryTermInTheEntrysWords) {
    const ShortcutCatalogEntry leftHalf =
        entry(A::window(WindowArrangement::leftHalf), keys(123, "←", command | option | control));
    // This entry sits on the A key, so "left" has to come from its title; the assertion below
    // guards that assumption.
    ShortcutCatalogEntry titledLeft = entry(A::window(WindowArrangement::moveLeft), keys(0, "A", command));
    ASSERT_TRUE(titledLeft.title.contains(QStringLiteral("Left")));
    const ShortcutCatalogEntry unassigned = entry(A::radial(), std::nullopt);

    // Nothing is left of these queries once spaces, tabs and plus signs are taken as separators,
    // and a query without terms matches every entry tried.
    for (const QString search : {"", "   ", " + + ", "\t"}) {
        EXPECT_TRUE(leftHalf.matches(search));
        EXPECT_TRUE(unassigned.matches(search));
    }
    // The Command modifier answers to cmd, ⌘ and super; the module name and the status text are
    // searchable too.
    for (const QString search :
         {"cmd left", "cmd+left", "CMD + Left", "⌘ ←", "super+←", "window management", "active"}) {
        SCOPED_TRACE(search.toStdString());
        EXPECT_TRUE(leftHalf.matches(search));
    }
    EXPECT_TRUE(titledLeft.matches("cmd left"));
    EXPECT_TRUE(titledLeft.matches("cmd+left"));
    // One missing term is enough to fail: "left" is found, "ctrl" is not.
    EXPECT_FALSE(titledLeft.matches("ctrl left"));
    EXPECT_FALSE(leftHalf.matches("shift"));
    EXPECT_TRUE(unassigned.matches("not assigned"));
    EXPECT_FALSE(leftHalf.matches("not assigned"));
    // Diacritics and case do not matter.
    EXPECT_TRUE(unassigned.matches("RADIAL MÉNU"));
    EXPECT_TRUE(entry(A::window(WindowArrangement::maximize), keys(76, "⌤", command)).matches("enter"));
}

TEST(ShortcutCatalogEntryTest, TheSwitcherAnswersToShiftAndItsReverseKeys) {
    // The stored keys are Option and Tab without Shift, so a match on "shift" comes from the
    // reverse direction.
    const ShortcutCatalogEntry switcher = entry(A::switcher(), keys(48, "⇥", option));
    EXPECT_TRUE(switcher.matches("shift"));
    EXPECT_TRUE(switcher.matches("Alt+Shift+⇥"));
    EXPECT_TRUE(switcher.matches("backward tab"));
    EXPECT_TRUE(entry(A::currentApp(), keys(50, "`", option)).matches("reverse shift"));
    // Without keys there is no reverse combination to find.
    EXPECT_FALSE(entry(A::switcher(), std::nullopt).matches("shift"));
}

TEST(ShortcutCatalogEntryTest, ConflictsNameTheOtherActionsOnTheSameKeys) {
    const ShortcutActionID switcher = A::switcher();
    const ShortcutActionID onShiftTab = A::window(WindowArrangement::leftHalf);
    const ShortcutActionID onTab = A::window(WindowArrangement::rightHalf);
    const ShortcutActionID center = A::window(WindowArrangement::center);
    const ShortcutActionID restore = A::window(WindowArrangement::restore);
    const ShortcutActionID alone = A::radial();
    const QList<ShortcutCatalogEntry> entries{
        entry(switcher, keys(48, "⇥", option)),
        entry(onShiftTab, keys(48, "⇥", option | shift)),
        entry(onTab, keys(48, "Tab", option)),
        // Same key code and modifiers with different labels: one combination.
        entry(center, keys(8, "C", command | option | control)),
        entry(restore, keys(8, "c", command | option | control), State::conflict),
        entry(alone, keys(9, "V", command)),
        entry(A::launcher(), std::nullopt),
    };
    const QHash<ShortcutActionID, QSet<ShortcutActionID>> conflicts =
        ShortcutCatalogEntry::conflicts(entries);
    // Five actions clash: the switcher, its two rivals, and center with restore. Actions free of
    // conflict are absent from the hash, not mapped to an empty set.
    EXPECT_EQ(conflicts.size(), 5);
    EXPECT_EQ(conflicts.value(switcher), (QSet<ShortcutActionID>{onShiftTab, onTab}));
    // The two rivals differ in Shift, so each lists the switcher but not the other: sharing an
    // opponent does not make a conflict.
    EXPECT_EQ(conflicts.value(onShiftTab), QSet<ShortcutActionID>{switcher});
    EXPECT_EQ(conflicts.value(onTab), QSet<ShortcutActionID>{switcher});
    EXPECT_EQ(conflicts.value(center), QSet<ShortcutActionID>{restore});
    EXPECT_EQ(conflicts.value(restore), QSet<ShortcutActionID>{center});
    EXPECT_FALSE(conflicts.contains(alone));
    EXPECT_FALSE(conflicts.contains(A::launcher()));
}

TEST(ShortcutCatalogEntryTest, AssignmentsCarryTheirActionAndTheSwitchersReverse) {
    EXPECT_FALSE(entry(A::radial(), std::nullopt).assignment());
    const ShortcutAssignment switcher = *entry(A::switcher(), keys(48, "⇥", option)).assignment();
    EXPECT_TRUE(switcher.includesReverse);
    EXPECT_EQ(switcher.owner, A::switcher().label());
    // The same keys on another action carry no reverse: it depends on the action, not on the
    // combination.
    EXPECT_FALSE(entry(A::radial(), keys(48, "⇥", option)).assignment()->includesReverse);
}

} // namespace
} // namespace talvorn
