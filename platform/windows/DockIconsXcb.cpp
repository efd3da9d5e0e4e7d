/*
 * Turns X properties into docks and dock icons. Both public reads first get the candidate windows
 * from windowList(), which is also where a lost connection becomes an error, then send their
 * requests for every window and collect the replies in the same order, matching them by index.
 * docks() narrows the windows by type before it asks for geometry and struts. A window that
 * vanishes midway gives null replies and drops out of the result instead of failing the read.
 */
#include "platform/windows/DockIconsXcb.h"

#include "platform/x11/XcbEventDispatcher.h"

#include <QSet>
#include <array>
#include <cstdlib>
#include <vector>
#include <xcb/xcb.h>

namespace talvorn::platform {

namespace {

// xcb hands out replies as malloc'ed blocks that the caller must free, so unique_ptr's default
// delete would be wrong here.
struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

PlatformError unavailable() {
    return {QStringLiteral("TALVORN can follow the dock only in an X11 session with a working connection to the "
                           "X server.")};
}

// The values of a 32-bit property; empty for a failed request, a missing property or another
// format. The length comes in bytes, so a full partial strut of 48 bytes gives 12 values.
std::vector<quint32> cardinals(const xcb_get_property_reply_t* reply) {
    if (!reply || reply->format != 32)
        return {};
    const auto* values = static_cast<const quint32*>(xcb_get_property_value(reply));
    return {values, values + xcb_get_property_value_length(reply) / 4};
}

} // namespace

DockIconsXcb::DockIconsXcb(std::shared_ptr<XcbEventDispatcher> x) : m_x(std::move(x)) {}

// Candidate windows without duplicates: the client list first, in its own order, then for docks
// the root's other children. A failed reply only shortens the list; the error is for a missing or
// lost connection.
std::expected<QList<quint32>, PlatformError> DockIconsXcb::windowList(bool withDocks) const {
    if (!m_x || m_x->isLost())
        return std::unexpected(unavailable());
    xcb_connection_t* c = m_x->get();
    const xcb_atom_t clientList = m_x->connection().internAtom("_NET_CLIENT_LIST");
    // The length limit counts 32-bit units, so up to 4096 windows are read. Both requests go out
    // before either reply is awaited, so the two share one wait.
    const auto listCookie = xcb_get_property(c, 0, m_x->root(), clientList, XCB_ATOM_WINDOW, 0, 4096);
    const auto treeCookie = xcb_query_tree(c, m_x->root());
    QList<quint32> windows;
    QSet<quint32> seen;
    const Reply<xcb_get_property_reply_t> list(xcb_get_property_reply(c, listCookie, nullptr));
    for (quint32 window : cardinals(list.get()))
        if (!seen.contains(window)) {
            seen.insert(window);
            windows.append(window);
        }
    const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, treeCookie, nullptr));
    // Docks the window manager leaves out of its list are still children of the root.
    if (withDocks && tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
            if (!seen.contains(children[i])) {
                seen.insert(children[i]);
                windows.append(children[i]);
            }
    }
    return windows;
}

std::expected<QList<DockPanel>, PlatformError> DockIconsXcb::docks() const {
    const auto windows = windowList(true);
    if (!windows)
        return std::unexpected(windows.error());
    xcb_connection_t* c = m_x->get();
    const xcb_atom_t type = m_x->connection().internAtom("_NET_WM_WINDOW_TYPE");
    const xcb_atom_t dockType = m_x->connection().internAtom("_NET_WM_WINDOW_TYPE_DOCK");
    const xcb_atom_t strutPartial = m_x->connection().internAtom("_NET_WM_STRUT_PARTIAL");
    const xcb_atom_t strut = m_x->connection().internAtom("_NET_WM_STRUT");
    std::vector<xcb_get_property_cookie_t> types;
    for (quint32 window : *windows)
        types.push_back(xcb_get_property(c, 0, window, type, XCB_ATOM_ATOM, 0, 16));
    QList<quint32> dockWindows;
    for (qsizetype i = 0; i < windows->size(); ++i) {
        const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, types[std::size_t(i)], nullptr));
        for (quint32 atom : cardinals(reply.get()))
            if (atom == dockType)
                dockWindows.append(windows->at(i));
    }
    struct Pending {
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t origin;
        xcb_get_property_cookie_t partial;
        xcb_get_property_cookie_t plain;
    };
    std::vector<Pending> pending;
    // Geometry alone gives a position relative to the parent, which need not be the root;
    // translating the window's own 0, 0 gives root pixels.
    for (quint32 window : dockWindows)
        pending.push_back({xcb_get_geometry(c, window), xcb_translate_coordinates(c, window, m_x->root(), 0, 0),
                           xcb_get_property(c, 0, window, strutPartial, XCB_ATOM_CARDINAL, 0, 12),
                           xcb_get_property(c, 0, window, strut, XCB_ATOM_CARDINAL, 0, 4)});
    const Reply<xcb_get_geometry_reply_t> rootGeometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, m_x->root()), nullptr));
    // Without the root's size the guess by position below is skipped, and a dock with no strut
    // keeps the default edge, bottom.
    const QSize screen = rootGeometry ? QSize(rootGeometry->width, rootGeometry->height) : QSize();
    QList<DockPanel> docks;
    for (qsizetype i = 0; i < dockWindows.size(); ++i) {
        const Pending& p = pending[std::size_t(i)];
        // All four replies are taken before the dock can be skipped, since xcb holds on to a reply
        // that nobody collects.
        const Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, p.geometry, nullptr));
        const Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(c, p.origin, nullptr));
        const Reply<xcb_get_property_reply_t> partial(xcb_get_property_reply(c, p.partial, nullptr));
        const Reply<xcb_get_property_reply_t> plain(xcb_get_property_reply(c, p.plain, nullptr));
        // A dock still placing itself, or hidden away, has no room for an icon.
        if (!geometry || !origin || geometry->width < 4 || geometry->height < 4)
            continue;
        DockPanel dock;
        dock.window = dockWindows[i];
        dock.frame = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
        // The first four values mean the same in both properties, so either can feed the choice
        // below.
        std::vector<quint32> reserved = cardinals(partial.get());
        if (reserved.size() < 4)
            reserved = cardinals(plain.get());
        // left, right, top, bottom: the edge it reserves most of.
        if (reserved.size() >= 4 && (reserved[0] || reserved[1] || reserved[2] || reserved[3])) {
            // The strict comparison keeps the earlier edge on a tie: 0, 0, 32, 32 gives top, while
            // 0, 0, 0, 48 gives bottom.
            std::size_t most = 0;
            for (std::size_t e = 1; e < 4; ++e)
                if (reserved[e] > reserved[most])
                    most = e;
            dock.edge = std::array{DockPanel::Edge::left, DockPanel::Edge::right, DockPanel::Edge::top,
                                   DockPanel::Edge::bottom}[most];
        } else if (screen.isValid()) {
            // An auto-hiding dock reserves nothing: the nearest screen edge along its long side.
            const QPoint centre = dock.frame.center();
            // A square dock counts as horizontal. On a screen 1080 pixels high, a 1920 × 4 strip
            // at y 1076 has its centre at 1077, past 540, so it is at the bottom.
            if (dock.frame.width() >= dock.frame.height())
                dock.edge = centre.y() < screen.height() / 2 ? DockPanel::Edge::top : DockPanel::Edge::bottom;
            else
                dock.edge = centre.x() < screen.width() / 2 ? DockPanel::Edge::left : DockPanel::Edge::right;
        }
        docks.append(dock);
    }
    return docks;
}

std::expected<QList<DockIcon>, PlatformError> DockIconsXcb::icons() const {
    const auto windows = windowList(false);
    if (!windows)
        return std::unexpected(windows.error());
    xcb_connection_t* c = m_x->get();
    const xcb_atom_t geometry = m_x->connection().internAtom("_NET_WM_ICON_GEOMETRY");
    std::vector<xcb_get_property_cookie_t> cookies;
    for (quint32 window : *windows)
        cookies.push_back(xcb_get_property(c, 0, window, geometry, XCB_ATOM_CARDINAL, 0, 4));
    QList<DockIcon> icons;
    for (qsizetype i = 0; i < windows->size(); ++i) {
        const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookies[std::size_t(i)], nullptr));
        const std::vector<quint32> values = cardinals(reply.get());
        // Exactly x, y, width and height are accepted; an icon without width or height counts as
        // none published.
        if (values.size() != 4 || !values[2] || !values[3])
            continue;
        // Cardinals are unsigned, so the cast brings back a negative position: 0xfffffff6 becomes
        // -10, a spot left of or above the origin.
        icons.append({windows->at(i), QRect(qint32(values[0]), qint32(values[1]), qint32(values[2]), qint32(values[3]))});
    }
    return icons;
}

} // namespace talvorn::platform
