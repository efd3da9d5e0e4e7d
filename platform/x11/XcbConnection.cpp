/*
 * Opens an X connection, picks the root window of the requested screen and looks up atoms by name.
 * Both public lookups go through atom(), which tries the map that keepAtoms filled before it
 * spends a round trip on the server.
 */
#include "platform/x11/XcbConnection.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace talvorn::platform {

void XcbConnection::Disconnect::operator()(xcb_connection_t* connection) const {
    xcb_disconnect(connection);
}

XcbConnection::XcbConnection(std::unique_ptr<xcb_connection_t, Disconnect> connection, xcb_window_t root)
    : m_connection(std::move(connection))
    , m_root(root) {}

std::expected<XcbConnection, XcbConnection::Failure> XcbConnection::open(const QString& displayName) {
    const QByteArray name = displayName.toLocal8Bit();
    int screenNumber = 0;
    // xcb_connect never answers null; a connection that failed still has to be disconnected.
    std::unique_ptr<xcb_connection_t, Disconnect> connection(
        xcb_connect(name.isEmpty() ? nullptr : name.constData(), &screenNumber));
    if (xcb_connection_has_error(connection.get()))
        return std::unexpected(Failure::unreachable);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    // The screens form a list, walked screenNumber steps from the first. With two screens, number
    // 1 stops on the second with rem at 1, while number 2 runs on to rem 0 and ends in noScreen.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem == 0)
        return std::unexpected(Failure::noScreen);
    const xcb_window_t root = screens.data->root;
    return XcbConnection(std::move(connection), root);
}

bool XcbConnection::hasError() const {
    return xcb_connection_has_error(m_connection.get()) != 0;
}

xcb_atom_t XcbConnection::internAtom(const char* name) const {
    return atom(name, false);
}

xcb_atom_t XcbConnection::existingAtom(const char* name) const {
    return atom(name, true);
}

void XcbConnection::keepAtoms(std::span<const char* const> names) {
    xcb_connection_t* connection = m_connection.get();
    std::vector<xcb_intern_atom_cookie_t> cookies;
    cookies.reserve(names.size());
    // All requests are sent before the first reply is awaited, so the names share one wait instead
    // of taking one each.
    for (const char* name : names)
        cookies.push_back(xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name));
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(connection, cookies[i], nullptr), &std::free);
        // One without an answer is asked for again when it is needed.
        if (reply && reply->atom != XCB_ATOM_NONE)
            m_keptAtoms.insert_or_assign(names[i], reply->atom);
    }
}

xcb_atom_t XcbConnection::keptAtom(const char* name) const {
    const auto kept = m_keptAtoms.find(name);
    return kept != m_keptAtoms.end() ? kept->second : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_atom_t XcbConnection::atom(const char* name, bool onlyIfExists) const {
    // A kept atom exists on the server: it was interned.
    if (const xcb_atom_t kept = keptAtom(name); kept != XCB_ATOM_NONE)
        return kept;
    xcb_connection_t* connection = m_connection.get();
    // With onlyIfExists set, the server answers XCB_ATOM_NONE for a name nobody has interned. A
    // failed request yields the same value, so callers who must tell the two apart need
    // hasError(). The answer is not added to the kept atoms: asking for the same name again costs
    // another round trip.
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, onlyIfExists ? 1 : 0, uint16_t(std::strlen(name)), name),
            nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace talvorn::platform
