#pragma once

#include "TALVORN/shortcuts/GlobalHotKeyRegistrationState.h"
#include "TALVORN/shortcuts/KeyboardShortcut.h"
#include "TALVORN/shortcuts/ShortcutAssignment.h"
#include "TALVORN/shell/shortcutspage/ShortcutActionID.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace talvorn {

// One action as the shortcuts page lists it: the owner's shortcut and registration state, and the
// three conditions that decide whether the shortcut can be live now.
struct ShortcutCatalogEntry {
    ShortcutActionID id;
    QString title;
    std::optional<KeyboardShortcut> shortcut;
    GlobalHotKeyRegistrationState registration = GlobalHotKeyRegistrationState::inactive;
    // The feature that owns the action is switched on.
    bool moduleEnabled = false;
    // The permission the owning feature needs is granted.
    bool permissionGranted = false;
    // A shortcut recorder is open somewhere, so every global shortcut is paused.
    bool recording = false;

    // The one-line status, first rule that applies: "Not assigned", "Module is off", "Paused while
    // recording", "Accessibility access required", then the registration state's words.
    QString statusText() const;
    // The entry's claim for the conflict rule, labelled with its action; none without a shortcut.
    std::optional<ShortcutAssignment> assignment() const;
    // Whether every term of `search` (split at whitespace and "+") occurs in the entry's words,
    // ignoring case and diacritics. No terms match every entry.
    bool matches(const QString& search) const;

    // For every action whose combination another entry claims too, those other actions. Actions
    // without a collision are absent; module, permission and registration take no part.
    static QHash<ShortcutActionID, QSet<ShortcutActionID>>
    conflicts(const QList<ShortcutCatalogEntry>& entries);

    friend bool operator==(const ShortcutCatalogEntry&, const ShortcutCatalogEntry&) = default;
};

} // namespace talvorn
