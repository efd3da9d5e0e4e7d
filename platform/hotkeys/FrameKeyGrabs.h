#pragma once

#include <QtGlobal>
#include <memory>
#include <set>
#include <utility>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace talvorn::platform {

class XcbEventDispatcher;

// The copies of a connection's root key grabs that it also holds on each top-level window (the window
// manager's frames).
//
// A window manager that binds a modifier key on its own (icewm takes both Super keys, at any
// modifiers, to open its menu when Super is tapped alone) grabs it synchronously; when another key
// follows while it is down, it hands that press back with ReplayKeyboard. The server then reprocesses
// the press skipping every grab at or above the window that held the Super key: the root. A shortcut
// grabbed on the root alone therefore never sees Ctrl+Alt+Super+← typed with Super last, and the
// focused window gets it. The replayed press still activates a grab on a window between the root and
// the focus, so each shortcut is grabbed on every mapped top-level window too (frames,
// override-redirect ones included: icewm's frames are), and on each one mapped later. Under a window
// manager that does not replay, the root's grab is met first and these never activate.
//
// One case is left: when the pointer rests on the bare desktop, the server checks no grab at all for
// a replayed press (it looks for the window that held the grab among the windows under the pointer,
// and finds none below the root). So once another client is seen to take the keyboard when a
// shortcut's modifier key is pressed last (probed when the shortcut is grabbed, and again whenever
// another window manager takes over), an input-only window is laid under every other window,
// the size of the screen: the pointer on the desktop is then over a window, and the frames' grabs are
// checked. It takes no events (clicks on the desktop still reach the root's clients), draws nothing,
// and is put back at the bottom whenever another window goes below it.
//
// The root grab stays the caller's: only its refusal says whether the shortcut is free. A frame's
// refusal (another client grabbed the same key on it) is left unreported; the root grab still holds.
//
// Internal to the X11 backends; main thread only.
class FrameKeyGrabs final {
public:
    explicit FrameKeyGrabs(std::shared_ptr<XcbEventDispatcher> x);
    ~FrameKeyGrabs();
    FrameKeyGrabs(const FrameKeyGrabs&) = delete;
    FrameKeyGrabs& operator=(const FrameKeyGrabs&) = delete;

    // Holds the grab of `keycode` at exactly `modifiers` on every top-level window, now and later.
    void add(xcb_keycode_t keycode, quint16 modifiers);
    // Gives it up on every top-level window.
    void remove(xcb_keycode_t keycode, quint16 modifiers);
    // After a root grab at `modifiers` (no lock bits): whether another client grabs one of those
    // modifier keys, pressed last, for itself; when one does, the desktop's backstop is laid.
    void checkModifierKeys(xcb_key_symbols_t* symbols, quint16 modifiers);
    // The input-only window under the others; none until a modifier key was found held elsewhere.
    xcb_window_t backstop() const;

    // The top-level windows the grabs are held on now.
    std::set<xcb_window_t> windows() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace talvorn::platform
