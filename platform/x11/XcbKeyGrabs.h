#pragma once

#include <QtGlobal>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace talvorn::platform {

// What every passive key grab on X needs: the server matches a grab's modifiers exactly, so Caps
// Lock or Num Lock being on would make a shortcut dead unless each lock combination is grabbed too.
//
// Internal to the X11 backends, like XcbConnection.h.

// The X modifier bits of a shortcut's modifiers (HotKeyCombination's bits): Super is Mod4, Alt Mod1.
quint16 xModifierMask(quint32 modifiers);

// The modifier bit Num Lock sits on in the current mapping, 0 when no modifier carries it.
quint16 numLockModifier(xcb_connection_t* connection, xcb_key_symbols_t* keySymbols);

// The key to grab for `keysym` in the current mapping; 0 when this keyboard has none. A layout without
// Latin letters (Cyrillic or Greek alone) has no key for the "A" a shortcut was recorded with: the
// recorder names such a key by the US layout's symbol on it, so the grab goes back to that same key, as
// long as it is a key of this keyboard.
xcb_keycode_t grabKeycode(xcb_key_symbols_t* keySymbols, xcb_keysym_t keysym);

// Each lock-state combination a grab is repeated for: none, Caps Lock, Num Lock, both.
std::vector<quint16> lockVariants(quint16 numLockMask);

} // namespace talvorn::platform
