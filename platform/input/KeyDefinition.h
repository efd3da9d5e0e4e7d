#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <array>
#include <optional>

namespace talvorn::platform {

// What one key of the X keyboard map does, as XKB keeps it: the key type of each group (by name, so a
// reloaded map with other type numbers still finds them), the symbols of every level, the actions (none
// when the server derives them from the symbols), the real and virtual modifiers the key belongs to and
// which of its parts are set explicitly. Enough to put that one key back exactly as it was.
struct KeyDefinition {
    using Action = std::array<quint8, 8>;

    // XKB's four-letter name of the key ("CAPS").
    QString keyName;
    // The groups' count in the low four bits, and what an out-of-range group does in the high ones.
    quint8 groupInfo = 1;
    // One per group, one to four.
    QStringList types;
    // groups × width of them, group by group.
    QList<quint32> symbols;
    // Empty, or one per symbol.
    QList<Action> actions;
    quint8 modifiers = 0;
    quint16 virtualModifiers = 0;
    quint8 explicitComponents = 0;

    int groups() const { return int(types.size()); }
    int width() const { return types.isEmpty() ? 0 : int(symbols.size() / types.size()); }

    // The key as every default keyboard map has it: Caps_Lock on one level, locking the Lock modifier.
    static KeyDefinition standardCapsLock();

    QByteArray toJson() const;
    // Absent for anything this type would not have written: wrong shapes, counts or ranges.
    static std::optional<KeyDefinition> fromJson(const QByteArray& data);

    friend bool operator==(const KeyDefinition&, const KeyDefinition&) = default;
};

} // namespace talvorn::platform
