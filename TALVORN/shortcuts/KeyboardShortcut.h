#pragma once

#include "TALVORN/shortcuts/ShortcutModifiers.h"
#include "TALVORN/shortcuts/ShortcutRecordError.h"
#include "TALVORN/shortcuts/ShortcutTrigger.h"

#include <QHashFunctions>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QtGlobal>
#include <expected>

namespace talvorn {

// One key combination as every owner of a global shortcut stores it. The key code names a key
// position in the stored numbering (123 Left Arrow, 36 Return, 8 C…); the hot-key backend translates
// it to the keyboard in use. Equality and hashing take the label too; whether two shortcuts are the
// same combination is their trigger's business.
struct KeyboardShortcut {
    quint32 keyCode = 0;
    QString keyLabel;
    ShortcutModifiers modifiers;

    // Key code at most 127, a label of 1 to 32 user-perceived characters, no modifier bit beyond the
    // four members, and at least one of command, option and control (Shift alone is not enough).
    bool isValid() const;
    // As Linux desktops show a combination: the modifiers' names and the label joined by "+", as in
    // "Ctrl+Alt+Super+←". Only for showing; the record keeps its own form.
    QString displayText() const;
    ShortcutTrigger trigger() const { return {keyCode, modifiers}; }

    // {"keyCode": number, "keyLabel": string, "modifiers": number}.
    QJsonObject toJson() const;
    // Requires the three keys with those types; checks no range, so the result may fail isValid().
    static std::expected<KeyboardShortcut, ShortcutRecordError> fromJson(const QJsonValue& value);

    friend bool operator==(const KeyboardShortcut&, const KeyboardShortcut&) = default;
};

inline size_t qHash(const KeyboardShortcut& shortcut, size_t seed = 0) noexcept {
    return qHashMulti(seed, shortcut.keyCode, shortcut.keyLabel, shortcut.modifiers.rawValue);
}

} // namespace talvorn
