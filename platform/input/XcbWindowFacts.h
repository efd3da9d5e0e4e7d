#pragma once

#include <QString>
#include <cstdlib>
#include <memory>
#include <optional>
#include <xcb/xcb.h>

// Small synchronous reads of window properties shared by the input backends, each on the caller's own
// connection. Internal to the X11 backends: only .cpp files include this header.
namespace talvorn::platform::xcbfacts {

template <typename Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
Owned<Reply> own(Reply* reply) {
    return Owned<Reply>(reply, &std::free);
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name);
// The desktop's active window (_NET_ACTIVE_WINDOW); 0 when none is published.
xcb_window_t activeWindow(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t activeAtom);
// The process that owns the window by _NET_WM_PID.
std::optional<quint32> windowPid(xcb_connection_t* connection, xcb_window_t window);
// The class part of WM_CLASS.
QString windowClass(xcb_connection_t* connection, xcb_window_t window);
// Whether the window belongs to a Tk application: one of the interpreters Tk lists on the root
// window (InterpRegistry, a line "<window id in hex> <name>" for each) is of the same client, and
// its window still carries the application's name.
bool isTkWindow(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window);

} // namespace talvorn::platform::xcbfacts
