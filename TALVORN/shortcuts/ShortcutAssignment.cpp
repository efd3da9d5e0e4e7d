/*
 * Finds which actions claim the same key combination. Each assignment is expanded by triggers()
 * into one or two combinations, collisions() groups the owner labels by combination, and the
 * remaining functions reduce that result to the set of labels involved.
 */
#include "TALVORN/shortcuts/ShortcutAssignment.h"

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

QHash<QString, QSet<QString>> ShortcutAssignment::collisions(const QList<ShortcutAssignment>& assignments) {
    // Sets of labels, so an owner that claims one combination twice still counts once and does not
    // collide with itself.
    QHash<ShortcutTrigger, QSet<QString>> claimants;
    for (const ShortcutAssignment& assignment : assignments) {
        for (const ShortcutTrigger& trigger : assignment.triggers())
            claimants[trigger].insert(assignment.owner);
    }
    QHash<QString, QSet<QString>> collisions;
    for (const QSet<QString>& owners : std::as_const(claimants)) {
        if (owners.size() < 2)
            continue;
        for (const QString& owner : owners) {
            // United, not assigned, because an owner can collide over several combinations: if A
            // and B share one and B and C another, B ends with both A and C.
            QSet<QString> others = owners;
            others.remove(owner);
            collisions[owner].unite(others);
        }
    }
    return collisions;
}

QSet<QString> ShortcutAssignment::conflictingOwners(const QList<ShortcutAssignment>& assignments) {
    const QHash<QString, QSet<QString>> colliding = collisions(assignments);
    return QSet<QString>(colliding.keyBegin(), colliding.keyEnd());
}

QSet<QString> conflictingShortcutIdentifiers(const QList<ShortcutAssignment>& claims) {
    return ShortcutAssignment::conflictingOwners(claims);
}

} // namespace talvorn
