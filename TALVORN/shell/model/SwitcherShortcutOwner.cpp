/*
 * Holds a copy of up to two shortcuts and offers them to the registration pass as claims.
 * setShortcuts() replaces the copy, claims() hands it out, and applyContext() passes the
 * collisions found on to a callback; nothing is registered here.
 */
#include "TALVORN/shell/model/SwitcherShortcutOwner.h"

namespace talvorn {

SwitcherShortcutOwner::SwitcherShortcutOwner(std::function<bool()> isIncluded,
                                             std::function<void(const QSet<QString>&)> publishConflicts)
    : m_isIncluded(std::move(isIncluded))
    , m_publishConflicts(std::move(publishConflicts)) {}

bool SwitcherShortcutOwner::setShortcuts(const std::optional<KeyboardShortcut>& primary,
                                         const std::optional<KeyboardShortcut>& currentApp) {
    QMap<QString, KeyboardShortcut> shortcuts;
    if (primary)
        shortcuts.insert(primaryKey, *primary);
    if (currentApp)
        shortcuts.insert(currentAppKey, *currentApp);
    // The new map is compared whole, so clearing a shortcut counts as a change too.
    if (shortcuts == m_shortcuts)
        return false;
    m_shortcuts = std::move(shortcuts);
    return true;
}

bool SwitcherShortcutOwner::isIncluded() const {
    // Calling an empty std::function would throw, so a missing callback counts as not included.
    return m_isIncluded && m_isIncluded();
}

QList<ShortcutClaim> SwitcherShortcutOwner::claims() const {
    QList<ShortcutClaim> claims;
    for (auto it = m_shortcuts.cbegin(); it != m_shortcuts.cend(); ++it)
        claims.append({it.key(), it.value(), true});
    return claims;
}

void SwitcherShortcutOwner::applyContext(const ShortcutOwnerContext& context) {
    QSet<QString> conflicts;
    for (const QString& key : m_shortcuts.keys()) {
        if (context.conflictingKeys.contains(key))
            conflicts.insert(key);
    }
    // An empty set is published too, which lets the receiver clear conflicts from an earlier pass.
    if (m_publishConflicts)
        m_publishConflicts(conflicts);
}

QList<ShortcutAssignment> SwitcherShortcutOwner::titledShortcuts() const {
    QList<ShortcutAssignment> titled;
    // Lists primary first; walking the sorted map would put currentApp ahead of it.
    for (const QString& key : {primaryKey, currentAppKey}) {
        const auto it = m_shortcuts.constFind(key);
        if (it != m_shortcuts.cend())
            titled.append({QStringLiteral("Window Switcher: ") + key, it.value(), true});
    }
    return titled;
}

} // namespace talvorn
