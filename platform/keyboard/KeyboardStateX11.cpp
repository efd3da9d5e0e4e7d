#include "platform/keyboard/KeyboardStateX11.h"

#include <cstdlib>
#include <xcb/xcb.h>

namespace talvorn::platform {

struct KeyboardStateX11::Connection {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;

    ~Connection() {
        if (connection)
            xcb_disconnect(connection);
    }
};

KeyboardStateX11::KeyboardStateX11(const QString& displayName)
    : m_connection(std::make_unique<Connection>()) {
    int screenNumber = 0;
    const QByteArray name = displayName.toLocal8Bit();
    xcb_connection_t* connection = xcb_connect(name.isEmpty() ? nullptr : name.constData(), &screenNumber);
    // xcb_connect never answers null; a failed connection still has to be disconnected.
    m_connection->connection = connection;
    if (xcb_connection_has_error(connection))
        return;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (screens.rem)
        m_connection->root = screens.data->root;
}

KeyboardStateX11::~KeyboardStateX11() = default;

bool KeyboardStateX11::isConnected() const {
    return !xcb_connection_has_error(m_connection->connection) && m_connection->root != XCB_WINDOW_NONE;
}

bool KeyboardStateX11::isShiftHeld() const {
    if (!isConnected())
        return false;
    xcb_connection_t* connection = m_connection->connection;
    std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> reply(
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, m_connection->root), nullptr),
        &std::free);
    return reply && (reply->mask & XCB_KEY_BUT_MASK_SHIFT) != 0;
}

} // namespace talvorn::platform
