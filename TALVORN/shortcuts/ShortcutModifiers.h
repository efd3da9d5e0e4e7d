#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace talvorn {

// The modifier keys held with a shortcut's key. The raw value is what owners store, so its bit order
// (command, option, control, shift) is fixed; bits above the four members carry no meaning but are
// kept as decoded, and a shortcut holding one is invalid.
struct ShortcutModifiers {
    enum Member : quint64 {
        command = 1,
        option = 2,
        control = 4,
        shift = 8,
    };
    static constexpr quint64 knownMembers = command | option | control | shift;

    quint64 rawValue = 0;

    constexpr ShortcutModifiers() = default;
    constexpr explicit ShortcutModifiers(quint64 raw)
        : rawValue(raw) {}

    constexpr bool contains(Member member) const { return (rawValue & member) == member; }
    constexpr bool isEmpty() const { return rawValue == 0; }
    constexpr ShortcutModifiers inserting(Member member) const {
        return ShortcutModifiers(rawValue | member);
    }

    // The names Linux desktops show for the members present, always in the order Ctrl, Alt, Shift,
    // Super (command is Super, option Alt); unknown bits add nothing.
    QStringList names() const;

    friend constexpr bool operator==(ShortcutModifiers, ShortcutModifiers) = default;
};

inline size_t qHash(ShortcutModifiers modifiers, size_t seed = 0) noexcept {
    return ::qHash(modifiers.rawValue, seed);
}

} // namespace talvorn
