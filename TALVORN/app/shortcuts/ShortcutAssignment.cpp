/*
 * Expands each claim into the combinations it takes, then groups owner labels by combination to
 * find those that share one.
 */
#include "TALVORN/app/shortcuts/ShortcutAssignment.h"

#include <QHash>

namespace talvorn {

QList<ShortcutTrigger> ShortcutAssignment::triggers() const {
    const ShortcutTrigger own = shortcut.trigger();
    if (!includesReverse)
        return {own};
    const ShortcutTrigger reverse{own.keyCode, own.modifiers.inserting(ShortcutModifiers::shift)};
    // A claim that already holds Shift takes one combination, not the same one twice.
    if (reverse == own)
        return {own};
    return {own, reverse};
}

QSet<QString> conflictingShortcutIdentifiers(const QList<ShortcutAssignment>& claims) {
    QHash<ShortcutTrigger, QSet<QString>> claimants;
    for (const ShortcutAssignment& claim : claims) {
        for (const ShortcutTrigger& trigger : claim.triggers())
            claimants[trigger].insert(claim.owner);
    }
    QSet<QString> conflicting;
    for (const QSet<QString>& owners : std::as_const(claimants)) {
        // Sets count a repeated label once. If A claims Ctrl+Tab with includesReverse and B claims
        // Ctrl+Shift+Tab, the Shift combination holds {A, B} and both are returned.
        if (owners.size() >= 2)
            conflicting.unite(owners);
    }
    return conflicting;
}

} // namespace talvorn
