#include "platform/accessibility/AccessibilityTrustX11.h"

#include "platform/x11/XcbEventDispatcher.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

namespace talvorn::platform {

namespace {

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_get_property_cookie_t askProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name,
                                      xcb_atom_t type) {
    // 4096 values are far more than any window manager's _NET_SUPPORTED.
    return xcb_get_property(connection, 0, window, name, type, 0, 4096);
}

// The property asked for as a list of 32-bit values of `type`; empty when absent, of another type or
// unreadable.
std::vector<uint32_t> property32(xcb_connection_t* connection, xcb_get_property_cookie_t cookie,
                                 xcb_atom_t type) {
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr), &std::free);
    if (!reply || reply->type != type || reply->format != 32)
        return {};
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return std::vector<uint32_t>(values, values + count);
}

const QString cannotArrange = QStringLiteral("so TALVORN cannot arrange other applications' windows.");

} // namespace

struct AccessibilityTrustX11::Atoms {
    xcb_atom_t supportingWmCheck;
    xcb_atom_t supported;
    xcb_atom_t activeWindow;
    xcb_atom_t moveResizeWindow;

    static Atoms of(const XcbConnection& connection) {
        return {connection.internAtom("_NET_SUPPORTING_WM_CHECK"), connection.internAtom("_NET_SUPPORTED"),
                connection.internAtom("_NET_ACTIVE_WINDOW"), connection.internAtom("_NET_MOVERESIZE_WINDOW")};
    }
};

struct AccessibilityTrustX11::Connection {
    std::shared_ptr<XcbEventDispatcher> x;
    xcb_window_t root;
    Atoms atoms;
    // The check window of the manager found running by the last call; none before the first.
    mutable std::atomic<xcb_window_t> lastCheck{XCB_WINDOW_NONE};
};

AccessibilityTrustX11::AccessibilityTrustX11(std::shared_ptr<XcbEventDispatcher> x, quint32 rootWindow,
                                             std::optional<QString> reasonAtLaunch)
    : m_reasonAtLaunch(std::move(reasonAtLaunch)) {
    if (!x)
        return;
    const XcbConnection& connection = x->connection();
    const xcb_window_t root = rootWindow ? xcb_window_t(rootWindow) : connection.root();
    const Atoms atoms = Atoms::of(connection);
    m_connection = std::make_unique<Connection>(std::move(x), root, atoms);
}

AccessibilityTrustX11::~AccessibilityTrustX11() = default;

bool AccessibilityTrustX11::isTrusted() const {
    return check().isEmpty();
}

QString AccessibilityTrustX11::unsupportedReason() const {
    return check();
}

namespace {

const QString unreachable =
    QStringLiteral("TALVORN cannot reach the X server, so it cannot arrange other applications' windows.");

} // namespace

QString AccessibilityTrustX11::readAtLaunch(const XcbConnection& connection) {
    return read(connection.get(), connection.root(), Atoms::of(connection), nullptr);
}

QString AccessibilityTrustX11::check() const {
    if (!m_connection)
        return unreachable;
    if (m_connection->x->isLost())
        return QStringLiteral("The connection to the X server was lost, so TALVORN cannot arrange other "
                              "applications' windows until it starts again.");
    // Once only: a later ask is about a later moment.
    if (std::optional<QString> atLaunch = std::exchange(m_reasonAtLaunch, std::nullopt))
        return *std::move(atLaunch);
    // The property reads are round trips that may read events meant for other backends.
    m_connection->x->drainSoon();
    return read(m_connection->x->get(), m_connection->root, m_connection->atoms, &m_connection->lastCheck);
}

QString AccessibilityTrustX11::read(xcb_connection_t* c, xcb_window_t root, const Atoms& x,
                                    std::atomic<xcb_window_t>* lastFound) {
    if (x.supported == XCB_ATOM_NONE)
        return unreachable;
    // Both root properties in one round trip, and with them the property of the check window the last
    // call found: a hot key asks twice per press, and the manager is nearly always the same one, so
    // the check window's answer needs no round trip of its own.
    const xcb_get_property_cookie_t checkCookie =
        askProperty(c, root, x.supportingWmCheck, XCB_ATOM_WINDOW);
    const xcb_get_property_cookie_t supportedCookie = askProperty(c, root, x.supported, XCB_ATOM_ATOM);
    const xcb_window_t lastCheck = lastFound ? lastFound->load() : xcb_window_t(XCB_WINDOW_NONE);
    std::optional<xcb_get_property_cookie_t> lastCheckCookie;
    if (lastCheck != XCB_WINDOW_NONE)
        lastCheckCookie = askProperty(c, lastCheck, x.supportingWmCheck, XCB_ATOM_WINDOW);
    const auto check = property32(c, checkCookie, XCB_ATOM_WINDOW);
    // A window manager that exited leaves the root property naming a window that is gone or no
    // longer names itself.
    const auto namesItself = [&](xcb_window_t window) {
        if (lastCheckCookie && window == lastCheck)
            return property32(c, *std::exchange(lastCheckCookie, std::nullopt), XCB_ATOM_WINDOW) == check;
        return property32(c, askProperty(c, window, x.supportingWmCheck, XCB_ATOM_WINDOW), XCB_ATOM_WINDOW) ==
               check;
    };
    const bool managerRuns =
        check.size() == 1 && check.front() != XCB_WINDOW_NONE && namesItself(check.front());
    if (lastCheckCookie)
        xcb_discard_reply(c, lastCheckCookie->sequence);
    if (lastFound)
        lastFound->store(managerRuns ? check.front() : xcb_window_t(XCB_WINDOW_NONE));
    if (!managerRuns) {
        xcb_discard_reply(c, supportedCookie.sequence);
        return QStringLiteral("No window manager that follows the EWMH standard is running, ") +
               cannotArrange;
    }

    const auto supported = property32(c, supportedCookie, XCB_ATOM_ATOM);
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
