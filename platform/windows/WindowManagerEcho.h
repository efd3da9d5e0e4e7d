#pragma once

#include <memory>
#include <xcb/xcb.h>

namespace talvorn::platform {

class XcbEventDispatcher;

// Tells when the window manager has handled the requests sent to it before: it is asked for the frame
// extents of an unmapped window of ours (_NET_REQUEST_FRAME_EXTENTS), and a manager handles a client's
// requests in the order they came, so once its answer is on that window it has dealt with the earlier
// ones too. A manager that does not answer (fluxbox lists the request and ignores it) leaves the
// caller to its own deadline; one asked just before those requests tells which kind runs. Internal to
// the X11 backends: only .cpp files include this header.
class WindowManagerEcho final {
public:
    // `request` and `extents` are the atoms _NET_REQUEST_FRAME_EXTENTS and _NET_FRAME_EXTENTS. The window is
    // made at the first ask.
    WindowManagerEcho(std::shared_ptr<XcbEventDispatcher> x, xcb_atom_t request, xcb_atom_t extents);
    ~WindowManagerEcho();
    WindowManagerEcho(const WindowManagerEcho&) = delete;
    WindowManagerEcho& operator=(const WindowManagerEcho&) = delete;

    // Sends the request after whatever was sent before it; an earlier answer no longer counts. Unflushed.
    void ask();
    // A read of the answer, to be sent before the reads it vouches for: what the manager did before it
    // answered is in place for every request that follows this one.
    xcb_get_property_cookie_t read() const;
    static bool answered(const xcb_get_property_reply_t* reply);

private:
    std::shared_ptr<XcbEventDispatcher> m_x;
    xcb_window_t m_window = XCB_WINDOW_NONE;
    xcb_atom_t m_request;
    xcb_atom_t m_extents;
};

} // namespace talvorn::platform
