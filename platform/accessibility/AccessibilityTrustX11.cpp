#include "platform/accessibility/AccessibilityTrustX11.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <xcb/xcb.h>

namespace talvorn::platform {

namespace {

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name),
                              nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The property as a list of 32-bit values of `type`; empty when absent, of another type or unreadable.
std::vector<uint32_t> property32(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name,
                                 xcb_atom_t type) {
    // 4096 values are far more than any window manager's _NET_SUPPORTED.
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, name, type, 0, 4096),
                               nullptr),
        &std::free);
    if (!reply || reply->type != type || reply->format != 32)
        return {};
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return std::vector<uint32_t>(values, values + count);
}

const QString cannotArrange = QStringLiteral("so TALVORN cannot arrange other applications' windows.");

} // namespace

struct AccessibilityTrustX11::Connection {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    xcb_atom_t supportingWmCheck = XCB_ATOM_NONE;
    xcb_atom_t supported = XCB_ATOM_NONE;
    xcb_atom_t activeWindow = XCB_ATOM_NONE;
    xcb_atom_t moveResizeWindow = XCB_ATOM_NONE;

    ~Connection() {
        if (connection)
            xcb_disconnect(connection);
    }
};

AccessibilityTrustX11::AccessibilityTrustX11(const QString& displayName, quint32 rootWindow)
    : m_connection(std::make_unique<Connection>()) {
    int screenNumber = 0;
    const QByteArray name = displayName.toLocal8Bit();
    xcb_connection_t* connection = xcb_connect(name.isEmpty() ? nullptr : name.constData(), &screenNumber);
    m_connection->connection = connection;
    if (xcb_connection_has_error(connection))
        return;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return;
    m_connection->root = rootWindow ? xcb_window_t(rootWindow) : screens.data->root;
    m_connection->supportingWmCheck = internAtom(connection, "_NET_SUPPORTING_WM_CHECK");
    m_connection->supported = internAtom(connection, "_NET_SUPPORTED");
    m_connection->activeWindow = internAtom(connection, "_NET_ACTIVE_WINDOW");
    m_connection->moveResizeWindow = internAtom(connection, "_NET_MOVERESIZE_WINDOW");
}

AccessibilityTrustX11::~AccessibilityTrustX11() = default;

bool AccessibilityTrustX11::isTrusted() const {
    return check().isEmpty();
}

QString AccessibilityTrustX11::unsupportedReason() const {
    return check();
}

QString AccessibilityTrustX11::check() const {
    const Connection& x = *m_connection;
    if (xcb_connection_has_error(x.connection) || x.root == XCB_WINDOW_NONE || x.supported == XCB_ATOM_NONE)
        return QStringLiteral(
            "TALVORN cannot reach the X server, so it cannot arrange other applications' windows.");

    const auto check = property32(x.connection, x.root, x.supportingWmCheck, XCB_ATOM_WINDOW);
    // A window manager that exited leaves the root property naming a window that is gone or no
    // longer names itself.
    const bool managerRuns =
        check.size() == 1 && check.front() != XCB_WINDOW_NONE &&
        property32(x.connection, check.front(), x.supportingWmCheck, XCB_ATOM_WINDOW) == check;
    if (!managerRuns)
        return QStringLiteral("No window manager that follows the EWMH standard is running, ") +
               cannotArrange;

    const auto supported = property32(x.connection, x.root, x.supported, XCB_ATOM_ATOM);
    const auto lists = [&](xcb_atom_t atom) {
        return std::ranges::find(supported, atom) != supported.end();
    };
    if (!lists(x.activeWindow) || !lists(x.moveResizeWindow))
        return QStringLiteral(
                   "The window manager does not let other programs activate, move and resize windows, ") +
               cannotArrange;
    return {};
}

} // namespace talvorn::platform
