#include "platform/keyboard/KeyboardStateX11.h"

#include "platform/x11/XcbEventDispatcher.h"

#include <cstdlib>

namespace talvorn::platform {

KeyboardStateX11::KeyboardStateX11(std::shared_ptr<XcbEventDispatcher> x)
    : m_x(std::move(x)) {}

KeyboardStateX11::~KeyboardStateX11() = default;

bool KeyboardStateX11::isConnected() const {
    return m_x && !m_x->isLost();
}

bool KeyboardStateX11::isShiftHeld() const {
    if (!isConnected())
        return false;
    xcb_connection_t* connection = m_x->get();
    std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> reply(
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, m_x->root()), nullptr), &std::free);
    // The round trip may have read events that arrived before its answer.
    m_x->drainSoon();
    return reply && (reply->mask & XCB_KEY_BUT_MASK_SHIFT) != 0;
}

} // namespace talvorn::platform
