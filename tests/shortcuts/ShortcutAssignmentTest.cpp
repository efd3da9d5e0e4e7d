/*
 * Checks when claims on key combinations by different owners collide. A claim covers its key code
 * and modifiers and, if it includes the reverse, the same key with shift added; the label plays no
 * part. One view of the result is the set of owners in conflict, the other maps each of those
 * owners to the ones it collides with. The last test holds the two views together, so a change to
 * the matching rule has to reach both.
 */
#include "TALVORN/shortcuts/ShortcutAssignment.h"

#include "tests/support/TestSupport.h"

namespace talvorn {
namespace {

constexpr quint64 option = ShortcutModifiers::option;
// Equals what a reverse claim on option takes in addition, which makes the two collide in the
// tests below.
constexpr quint64 optionShift = ShortcutModifiers::option | ShortcutModifiers::shift;
constexpr quint32 tabKey = 48;

// The reverse flag is off by default, so a claim covers just its own combination unless a test
// asks for more.
ShortcutAssignment claim(const QString& owner, quint32 keyCode, const QString& label, quint64 modifiers,
                         bool includesReverse = false) {
    return {owner, {keyCode, label, ShortcutModifiers(modifiers)}, includesReverse};
}

// Only the two claims on key 8 with modifiers 7 meet. The third has the same modifiers on another
// key, the fourth the same key with shift added (15), and neither is reported.
TEST(ShortcutAssignmentTest, EqualCombinationsConflictWhateverTheirLabels) {
    const QList<ShortcutAssignment> claims{
        claim("windows.center", 8, "C", 7),
        claim("awake.toggle", 8, "c", 7),
        claim("windows.leftHalf", 123, "←", 7),
        // Same key with another modifier set is a different combination.
        claim("launcher.open", 8, "C", 15),
    };
    EXPECT_EQ(conflictingShortcutIdentifiers(claims), (QSet<QString>{"windows.center", "awake.toggle"}));
}

// With option as 2 and shift as 8, the reverse claim covers 2 and 10, and the plain claim on 10
// meets the second. Both owners are reported, not just the later one. In the last case 10 with
// shift added is still 10, so the claims meet directly.
TEST(ShortcutAssignmentTest, ShiftVariantIsTakenOnlyByReverseClaims) {
    // The switcher steps backward with Shift, so Option-Shift-Tab is taken too.
    EXPECT_EQ(conflictingShortcutIdentifiers({
                  claim("switcher.primary", tabKey, "⇥", option, true),
                  claim("windows.maximize", tabKey, "⇥", optionShift),
              }),
              (QSet<QString>{"switcher.primary", "windows.maximize"}));

    // Without the reverse claim the two combinations differ.
    EXPECT_TRUE(conflictingShortcutIdentifiers({
                                                   claim("awake.toggle", tabKey, "⇥", option),
                                                   claim("windows.maximize", tabKey, "⇥", optionShift),
                                               })
                    .isEmpty());

    // A reverse claim's Shift variant collides with a plain claim of the same key too.
    EXPECT_EQ(conflictingShortcutIdentifiers({
                  claim("switcher.currentApp", tabKey, "⇥", optionShift, true),
                  claim("windows.center", tabKey, "⇥", optionShift),
              }),
              (QSet<QString>{"switcher.currentApp", "windows.center"}));
}

TEST(ShortcutAssignmentTest, OneOwnerNeverConflictsWithItself) {
    // Conflicts are counted between owners, not between claims: the first two claims are identical
    // and still give an empty result.
    EXPECT_TRUE(conflictingShortcutIdentifiers(
                    {
                        claim("radial.open", 8, "C", 7),
                        claim("radial.open", 8, "C", 7),
                        // Its own Shift variant already holds Shift: one combination, claimed once.
                        claim("switcher.primary", tabKey, "⇥", optionShift, true),
                    })
                    .isEmpty());

    // A label that collides with several others appears once.
    const QSet<QString> conflicts = conflictingShortcutIdentifiers({
        claim("windows.center", 8, "C", 7),
        claim("awake.toggle", 8, "C", 7),
        claim("windows.center", 6, "Z", 7),
        claim("capture.area", 6, "Z", 7),
    });
    // The first owner meets one rival on key 8 and another on key 6, and the set merges both
    // findings.
    EXPECT_EQ(conflicts, (QSet<QString>{"windows.center", "awake.toggle", "capture.area"}));
}

TEST(ShortcutAssignmentTest, CollisionsNameTheOtherLabelsOfEveryShareAndOwnersAreTheirKeys) {
    const QList<ShortcutAssignment> claims{
        claim("windows.center", 8, "C", 7),
        claim("awake.toggle", 8, "c", 7),
        claim("windows.center", 6, "Z", 7),
        claim("capture.area", 6, "Z", 7),
        claim("switcher.primary", tabKey, "⇥", option, true),
        claim("windows.maximize", tabKey, "⇥", optionShift),
        claim("radial.open", 9, "V", 7),
    };
    // Sharing is not passed on: the first owner's entry joins its rivals from keys 8 and 6, but
    // those two rivals hold different keys and do not list each other.
    const QHash<QString, QSet<QString>> collisions = ShortcutAssignment::collisions(claims);
    // Seven claims come from six owners. The one without a rival has no entry at all, rather than
    // an empty set, so the keys can serve as the list of conflicting owners.
    EXPECT_EQ(collisions.size(), 5);
    EXPECT_EQ(collisions.value("windows.center"), (QSet<QString>{"awake.toggle", "capture.area"}));
    EXPECT_EQ(collisions.value("awake.toggle"), QSet<QString>{"windows.center"});
    EXPECT_EQ(collisions.value("switcher.primary"), QSet<QString>{"windows.maximize"});
    EXPECT_FALSE(collisions.contains("radial.open"));
    // Both routes must agree on the same claims, or two callers could be told different things
    // about one shortcut.
    EXPECT_EQ(ShortcutAssignment::conflictingOwners(claims), conflictingShortcutIdentifiers(claims));
    EXPECT_EQ(ShortcutAssignment::conflictingOwners(claims).size(), 5);
}

} // namespace
} // namespace talvorn
