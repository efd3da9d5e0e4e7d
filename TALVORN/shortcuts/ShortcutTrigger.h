#pragma once

#include "TALVORN/shortcuts/ShortcutModifiers.h"

#include <QHashFunctions>
#include <QtGlobal>

namespace talvorn {

// The part of a shortcut that decides whether two shortcuts collide: key code and modifiers, never the
// label, so "C" and "c" on the same key are one combination.
struct ShortcutTrigger {
    quint32 keyCode = 0;
    ShortcutModifiers modifiers;

    friend constexpr bool operator==(const ShortcutTrigger&, const ShortcutTrigger&) = default;
};

inline size_t qHash(const ShortcutTrigger& trigger, size_t seed = 0) noexcept {
    return qHashMulti(seed, trigger.keyCode, trigger.modifiers.rawValue);
}

} // namespace talvorn
