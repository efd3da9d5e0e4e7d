/*
 * Supplies the built-in window shortcuts and converts a shortcut map to and from its stored JSON
 * bytes. Writing flattens the map into one array of alternating names and records; reading walks
 * that array two elements at a time and gives back either a complete map or nothing. The limits
 * are checked on reading, not on writing.
 */
#include "TALVORN/vocabulary/DefaultWindowShortcuts.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace talvorn {

const QMap<WindowArrangement, KeyboardShortcut>& defaultWindowShortcuts() {
    // A function-local static is initialized once, even when several threads arrive together, so
    // the returned reference stays valid for callers to keep.
    static const QMap<WindowArrangement, KeyboardShortcut> defaults = [] {
        const ShortcutModifiers modifiers(ShortcutModifiers::command | ShortcutModifiers::option |
                                          ShortcutModifiers::control);
        return QMap<WindowArrangement, KeyboardShortcut>{
            {WindowArrangement::leftHalf, {123, QStringLiteral("←"), modifiers}},
            {WindowArrangement::rightHalf, {124, QStringLiteral("→"), modifiers}},
            {WindowArrangement::maximize, {36, QStringLiteral("↩"), modifiers}},
            {WindowArrangement::center, {8, QStringLiteral("C"), modifiers}},
            {WindowArrangement::restore, {6, QStringLiteral("Z"), modifiers}},
        };
    }();
    return defaults;
}

QByteArray windowShortcutsData(const QMap<WindowArrangement, KeyboardShortcut>& shortcuts) {
    QJsonArray pairs;
    // QMap iterates in key order, so the array's order does not depend on how the map was filled.
    for (auto entry = shortcuts.cbegin(); entry != shortcuts.cend(); ++entry) {
        pairs.append(rawValue(entry.key()));
        pairs.append(entry.value().toJson());
    }
    return QJsonDocument(pairs).toJson(QJsonDocument::Compact);
}

std::optional<QMap<WindowArrangement, KeyboardShortcut>> windowShortcutsFromData(const QByteArray& data) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    const QJsonArray pairs = document.array();
    // Counted in elements: 160 make the 80 pairs still accepted, 161 fail as odd and 162 as too
    // many. An empty array passes and gives an empty map, which is not the same as a refusal.
    if (pairs.size() % 2 != 0 || pairs.size() / 2 > mostWindowShortcuts)
        return std::nullopt;
    QMap<WindowArrangement, KeyboardShortcut> shortcuts;
    for (qsizetype i = 0; i < pairs.size(); i += 2) {
        const QJsonValue key = pairs.at(i);
        if (!key.isString())
            return std::nullopt;
        const std::optional<WindowArrangement> arrangement = windowArrangementFromRaw(key.toString());
        if (!arrangement)
            return std::nullopt;
        auto shortcut = KeyboardShortcut::fromJson(pairs.at(i + 1));
        // Decoding and validity are separate tests; a record can have the right form and still not
        // be a usable shortcut.
        if (!shortcut || !shortcut->isValid())
            return std::nullopt;
        shortcuts.insert(*arrangement, std::move(*shortcut));
    }
    return shortcuts;
}

} // namespace talvorn
