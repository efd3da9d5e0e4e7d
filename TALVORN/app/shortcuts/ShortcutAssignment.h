#pragma once

#include "TALVORN/app/shortcuts/KeyboardShortcut.h"
#include "TALVORN/app/shortcuts/ShortcutTrigger.h"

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

    friend bool operator==(const ShortcutAssignment&, const ShortcutAssignment&) = default;
};

// The owner labels whose claimed combinations are also claimed by a different label: every owner
// leaves these out of its registry and reports them as conflicts.
QSet<QString> conflictingShortcutIdentifiers(const QList<ShortcutAssignment>& claims);

} // namespace talvorn
