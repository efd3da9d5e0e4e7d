#include "platform/keyboard/KeyboardStateX11.h"

#include "platform/x11/XcbConnection.h"

#include <cstdlib>

namespace talvorn::platform {

KeyboardStateX11::KeyboardStateX11(const QString& displayName) {
    if (auto connection = XcbConnection::open(displayName))
        m_connection = std::make_unique<XcbConnection>(*std::move(connection));
}

KeyboardStateX11::~KeyboardStateX11() = default;

bool KeyboardStateX11::isConnected() const {
    return m_connection && !m_connection->hasError();
}

bool KeyboardStateX11::isShiftHeld() const {
    if (!isConnected())
        return false;
    xcb_connection_t* connection = m_connection->get();
    std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> reply(
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, m_connection->root()), nullptr),
        &std::free);
    return reply && (reply->mask & XCB_KEY_BUT_MASK_SHIFT) != 0;
}

} // namespace talvorn::platform
