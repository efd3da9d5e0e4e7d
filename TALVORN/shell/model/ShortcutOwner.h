#pragma once

#include "TALVORN/shortcuts/KeyboardShortcut.h"
#include "TALVORN/shortcuts/ShortcutAssignment.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

namespace talvorn {

// One combination an owner wants live, under the owner's own key ("toggle", "primary").
struct ShortcutClaim {
    QString key;
    KeyboardShortcut shortcut;
    // The same keys with Shift added are taken too (the switcher steps backward that way).
    bool includesReverse = false;

    friend bool operator==(const ShortcutClaim&, const ShortcutClaim&) = default;

    // One claim per entry of an owner's action → combination map, none with the reverse.
    static QList<ShortcutClaim> fromAssignments(const QMap<QString, KeyboardShortcut>& assignments) {
        QList<ShortcutClaim> claims;
        for (auto it = assignments.cbegin(); it != assignments.cend(); ++it)
            claims.append({it.key(), it.value(), false});
        return claims;
    }
};

// What the registration pass tells an owner after it has looked at every owner's claims.
struct ShortcutOwnerContext {
    // A shortcut recorder is open somewhere: the owner must hold no keys.
    bool recording = false;
    // The owner's keys whose combination another action claims too: the owner leaves them out of its
    // registry and shows them as conflicts.
    QSet<QString> conflictingKeys;
    // Whether the owner's keys took part in this pass at all.
    bool isIncluded = false;

    friend bool operator==(const ShortcutOwnerContext&, const ShortcutOwnerContext&) = default;
};

// An owner of global shortcuts besides the model's own window and region keys. It registers its keys
// through its own registry; the application model only decides, in one pass over every owner, which
// keys may be live and which collide. Main thread only.
class ShortcutOwner {
public:
    virtual ~ShortcutOwner() = default;

    // The prefix of its identifiers in the conflict check: "switcher" gives "switcher.primary".
    virtual QString identifierPrefix() const = 0;
    // Whether its keys take part now (its module on, its controller enabled...).
    virtual bool isIncluded() const = 0;
    // Its assigned keys; asked only while it is included.
    virtual QList<ShortcutClaim> claims() const = 0;
    virtual void applyContext(const ShortcutOwnerContext& context) = 0;

    // Its shortcuts titled for the user ("Keep Awake: Toggle"), whether or not it is included; the
    // settings-transfer page lists them beside the window shortcuts. Owners it does not concern list
    // nothing.
    virtual QList<ShortcutAssignment> titledShortcuts() const { return {}; }
    // The window-arrangement keys were registered anew with a different outcome. An owner whose keys
    // may have been displaced by them registers its own again.
    virtual void windowShortcutStatesChanged() {}
};

} // namespace talvorn
