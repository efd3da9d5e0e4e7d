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

// Each lock-state combination a grab is repeated for: none, Caps Lock, Num Lock, both.
std::vector<quint16> lockVariants(quint16 numLockMask);

} // namespace talvorn::platform
