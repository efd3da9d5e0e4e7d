#pragma once

#include <QFlags>

namespace talvorn::platform {

// Modifier keys as X11 desktops name them. Control, Alt and Super make a key a shortcut rather than
// typing; Shift and AltGr (Level 3) only choose which character a key types.
enum class KeyModifier {
    shift = 0x1,
    control = 0x2,
    alt = 0x4,
    super = 0x8,
};
Q_DECLARE_FLAGS(KeyModifiers, KeyModifier)
Q_DECLARE_OPERATORS_FOR_FLAGS(KeyModifiers)

} // namespace talvorn::platform
