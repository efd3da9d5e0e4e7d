/*
 * Derives the status and search words of a single catalogue entry and finds clashes across a list
 * of entries. statusText() reduces the entry's conditions to one line, which searchWords() joins
 * with title, group and key names for matches(). assignment() turns an entry into a claim labelled
 * with its action; conflicts() collects those claims, has them compared and translates the labels
 * back to actions. No results are kept between calls.
 */
#include "TALVORN/shell/shortcutspage/ShortcutCatalogEntry.h"

#include <QRegularExpression>

namespace talvorn {

namespace {

// Case- and diacritic-insensitive form for containment tests: compatibility-decomposed, combining
// marks dropped, case-folded.
QString folded(const QString& text) {
    // Decomposing first splits an accented letter into base and mark, so "É" becomes "E" plus an
    // accent, loses the accent and folds to "e".
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString kept;
    kept.reserve(decomposed.size());
    for (const QChar character : decomposed) {
        const QChar::Category category = character.category();
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
            category == QChar::Mark_Enclosing)
            continue;
        kept.append(character);
    }
    return kept.toCaseFolded();
}

// Extra words for keys that people may name in several ways. Other keys give an empty text and are
// found through displayText() alone.
QString keyWords(quint32 keyCode) {
    switch (keyCode) {
    case 36:
    case 76:
        return QStringLiteral("return enter ↩");
    case 48:
        return QStringLiteral("tab ⇥");
    case 49:
        return QStringLiteral("space");
    case 123:
        return QStringLiteral("left arrow ←");
    case 124:
        return QStringLiteral("right arrow →");
    case 125:
        return QStringLiteral("down arrow ↓");
    case 126:
        return QStringLiteral("up arrow ↑");
    default:
        return {};
    }
}

QString searchWords(const ShortcutCatalogEntry& entry) {
    QStringList words{entry.title, entry.id.groupTitle(),
                      entry.shortcut ? entry.shortcut->displayText() : QString(), entry.statusText()};
    if (entry.shortcut) {
        const ShortcutModifiers modifiers = entry.shortcut->modifiers;
        if (modifiers.contains(ShortcutModifiers::command))
            words.append(QStringLiteral("super command cmd ⌘"));
        if (modifiers.contains(ShortcutModifiers::control))
            words.append(QStringLiteral("control ctrl ⌃"));
        if (modifiers.contains(ShortcutModifiers::option))
            words.append(QStringLiteral("option alt ⌥"));
        // The switcher's actions match "shift" even when their stored shortcut lacks it, because
        // they also answer with Shift added.
        if (modifiers.contains(ShortcutModifiers::shift) || entry.id.includesReverse())
            words.append(QStringLiteral("shift ⇧"));
        if (entry.id.includesReverse()) {
            // Shift goes into a copy, so the entry's own shortcut stays unchanged while the
            // backward combination becomes searchable.
            KeyboardShortcut reverse = *entry.shortcut;
            reverse.modifiers = reverse.modifiers.inserting(ShortcutModifiers::shift);
            words.append(reverse.displayText());
            words.append(QStringLiteral("backward reverse"));
        }
        const QString key = keyWords(entry.shortcut->keyCode);
        if (!key.isEmpty())
            words.append(key);
    }
    return words.join(QLatin1Char(' '));
}

} // namespace

// The order decides what is reported: with a shortcut set, a module that is off hides a
// registration conflict, and without a shortcut no other condition shows.
QString ShortcutCatalogEntry::statusText() const {
    if (!shortcut)
        return QStringLiteral("Not assigned");
    if (!moduleEnabled)
        return QStringLiteral("Module is off");
    if (recording)
        return QStringLiteral("Paused while recording");
    if (!permissionGranted)
        return QStringLiteral("Needs an X11 session with a window manager");
    switch (registration) {
    case GlobalHotKeyRegistrationState::inactive:
        return QStringLiteral("Inactive in the current context");
    case GlobalHotKeyRegistrationState::active:
        return QStringLiteral("Active");
    case GlobalHotKeyRegistrationState::conflict:
        return QStringLiteral("Could not register this shortcut");
    }
    Q_UNREACHABLE();
    return QString();
}

std::optional<ShortcutAssignment> ShortcutCatalogEntry::assignment() const {
    if (!shortcut)
        return std::nullopt;
    return ShortcutAssignment{id.label(), *shortcut, id.includesReverse()};
}

bool ShortcutCatalogEntry::matches(const QString& search) const {
    static const QRegularExpression separators(QStringLiteral("[\\s+]+"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    // Splitting at "+" makes "ctrl+shift" two terms, "ctrl" and "shift". Each is looked up as a
    // substring on its own, so their order doesn't matter and they may match different parts, such
    // as title and key.
    const QStringList terms = search.split(separators, Qt::SkipEmptyParts);
    if (terms.isEmpty())
        return true;
    const QString words = folded(searchWords(*this));
    for (const QString& term : terms) {
        if (!words.contains(folded(term)))
            return false;
    }
    return true;
}

QHash<ShortcutActionID, QSet<ShortcutActionID>>
ShortcutCatalogEntry::conflicts(const QList<ShortcutCatalogEntry>& entries) {
    QList<ShortcutAssignment> assignments;
    // Collisions come back as labels, so this map keeps the way back to the ids.
    QHash<QString, ShortcutActionID> actions;
    for (const ShortcutCatalogEntry& entry : entries) {
        if (const std::optional<ShortcutAssignment> claim = entry.assignment()) {
            assignments.append(*claim);
            actions.insert(claim->owner, entry.id);
        }
    }
    QHash<ShortcutActionID, QSet<ShortcutActionID>> result;
    const QHash<QString, QSet<QString>> collisions = ShortcutAssignment::collisions(assignments);
    for (auto it = collisions.cbegin(); it != collisions.cend(); ++it) {
        // Both lookups are dereferenced unchecked, which relies on the collisions naming only
        // owners from the claims passed in. A collision of "launcher" with "radial" becomes the
        // launcher's id mapped to a set holding the radial menu's id.
        QSet<ShortcutActionID>& others = result[*actions.constFind(it.key())];
        for (const QString& other : it.value())
            others.insert(*actions.constFind(other));
    }
    return result;
}

} // namespace talvorn
