/*
 * Asks the window manager to write a property on a private window and lets the caller poll for it.
 * ask() must come first, as it makes the window and clears the old answer; read() then requests
 * the property, and answered() judges the reply.
 */
#include "platform/windows/WindowManagerEcho.h"

#include "platform/x11/XcbEventDispatcher.h"

namespace talvorn::platform {

WindowManagerEcho::WindowManagerEcho(std::shared_ptr<XcbEventDispatcher> x, xcb_atom_t request,
                                     xcb_atom_t extents)
    : m_x(std::move(x))
    , m_request(request)
    , m_extents(extents) {}

WindowManagerEcho::~WindowManagerEcho() {
    if (m_window == XCB_WINDOW_NONE || !m_x || m_x->isLost())
        return;
    xcb_destroy_window(m_x->get(), m_window);
    xcb_flush(m_x->get());
}

void WindowManagerEcho::ask() {
    if (!m_x || m_x->isLost())
        return;
    xcb_connection_t* c = m_x->get();
    if (m_window == XCB_WINDOW_NONE) {
        // Never mapped, so no manager takes it for a window to manage; off screen all the same.
        m_window = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, m_x->root(), -100, -100, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    }
    // Goes before the request: deleting afterwards could wipe out the new answer.
    xcb_delete_property(c, m_window, m_extents);
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = m_window;
    event.type = m_request;
    xcb_send_event(c, 0, m_x->root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
}

// Unlike ask(), this uses the connection unchecked, so it must be live and the window already
// made.
xcb_get_property_cookie_t WindowManagerEcho::read() const {
    return xcb_get_property(m_x->get(), 0, m_window, m_extents, XCB_GET_PROPERTY_TYPE_ANY, 0, 4);
}

// A property that does not exist still brings a reply, with its type set to none.
bool WindowManagerEcho::answered(const xcb_get_property_reply_t* reply) {
    return reply && reply->type != XCB_ATOM_NONE;
}

} // namespace talvorn::platform
