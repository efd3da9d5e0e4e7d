#pragma once

#include "TALVORN/shortcuts/KeyboardShortcut.h"
#include "TALVORN/shortcuts/ShortcutTrigger.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace talvorn {

// One assigned shortcut labelled with the action that claims it, across every owner of global
// shortcuts. Two assignments with the same owner label are the same action and never collide.
struct ShortcutAssignment {
    QString owner;
    KeyboardShortcut shortcut;
    // The action also answers to the same keys with Shift added (the window switcher steps backward
    // that way), so that combination is taken too.
    bool includesReverse = false;

    // The combination itself and, with includesReverse, the same key with Shift added.
    QList<ShortcutTrigger> triggers() const;

    // The one collision rule across owners: for every owner label that claims a combination another
    // label claims too, those other labels. Labels that collide with nobody are absent.
    static QHash<QString, QSet<QString>> collisions(const QList<ShortcutAssignment>& assignments);
    // The labels that collide with at least one other label.
    static QSet<QString> conflictingOwners(const QList<ShortcutAssignment>& assignments);

    friend bool operator==(const ShortcutAssignment&, const ShortcutAssignment&) = default;
};

// The owner labels whose claimed combinations are also claimed by a different label: every owner
// leaves these out of its registry and reports them as conflicts. The same as
// ShortcutAssignment::conflictingOwners.
QSet<QString> conflictingShortcutIdentifiers(const QList<ShortcutAssignment>& claims);

} // namespace talvorn
