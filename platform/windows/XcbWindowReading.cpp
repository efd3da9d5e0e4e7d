/*
 * Reads other windows' geometry, properties and stacking over xcb with few round trips. Requests
 * go out together without waiting: request() sends what is wanted about one window and keeps the
 * cookies, and collect() later awaits the replies through a Batch and turns them into a
 * ReadWindow. Waits in one Batch share its deadline, so one slow answer uses up the time of those
 * after it. Missing or oddly formatted properties decode to empty values, which leave the fields
 * they would have set as they were. stackedByFrames() works apart from that pair, with batches of
 * its own.
 */
#include "platform/windows/XcbWindowReading.h"

#include "platform/x11/XcbClientProcess.h"

#include <QHash>
#include <algorithm>
#include <poll.h>
#include <vector>
#include <xcb/xcbext.h>

namespace talvorn::platform::xcbwindows {

namespace {

// WM_SIZE_HINTS flags (ICCCM 4.1.2.3).
constexpr quint32 hintMinSize = 16;
constexpr quint32 hintMaxSize = 32;
constexpr quint32 hintResizeIncrement = 64;

} // namespace

// Returns the reply, which the caller must free, or null after an X error, a lost connection or
// the deadline. Expiry is sticky: once one wait has run out, later calls on this batch return null
// at once without looking for their reply.
void* Batch::awaitRaw(unsigned int sequence) {
    for (;;) {
        if (m_expired || xcb_connection_has_error(m_connection)) {
            // An abandoned reply must be discarded, or xcb would keep it queued for a caller that
            // never comes back.
            if (!xcb_connection_has_error(m_connection))
                xcb_discard_reply(m_connection, sequence);
            return nullptr;
        }
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        // A nonzero result means the request is finished, not that it succeeded: after an X error,
        // reply is still null and error holds the allocation to free.
        if (xcb_poll_for_reply(m_connection, sequence, &reply, &error)) {
            std::free(error);
            return reply;
        }
        // The cast truncates, so 0.7 ms left counts as 0 and ends the wait instead of spinning
        // through poll() with a zero timeout.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(m_end - Clock::now()).count();
        if (left <= 0) {
            m_expired = true;
            continue;
        }
        // The socket also becomes readable for events and for other requests' replies, so waking
        // proves nothing and the loop polls for this sequence again.
        pollfd descriptor{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        ::poll(&descriptor, 1, int(left));
    }
}

// A property the window doesn't have comes back with format 0, so it gives an empty list just as a
// failed request does.
QList<quint32> cardinals(const xcb_get_property_reply_t* reply) {
    QList<quint32> values;
    if (!reply || reply->format != 32)
        return values;
    const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply));
    // The length is in bytes: 16 bytes are 4 values. xcb hands over format 32 as packed 4-byte
    // items, even where long has 8 bytes.
    const int count = xcb_get_property_value_length(reply) / 4;
    values.reserve(count);
    for (int i = 0; i < count; ++i)
        values.append(data[i]);
    return values;
}

QByteArray bytes(const xcb_get_property_reply_t* reply) {
    if (!reply || reply->format != 8)
        return {};
    QByteArray value(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
    // Only trailing NULs go. Inner ones stay, because collect() splits the class property at them.
    while (value.endsWith('\0'))
        value.chop(1);
    return value;
}

// The length limit counts 4-byte units, so 1024 reads at most 4096 bytes and a longer value is cut
// there. As any type is accepted, callers that care must check the reply's type.
xcb_get_property_cookie_t property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name,
                                   quint32 longs) {
    return xcb_get_property(c, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, longs);
}

// Only sends. Pass the result to collect() with the same resourceExtension, since clientIds holds
// a real cookie only when it is true.
Pending request(xcb_connection_t* c, const WindowSystemXcb::Atoms& atoms, xcb_window_t root, xcb_window_t id,
                bool resourceExtension) {
    Pending p{};
    p.id = id;
    p.geometry = xcb_get_geometry(c, id);
    // The geometry reply gives a position relative to the parent, which may be a frame, so the
    // window's origin is translated to root coordinates instead.
    p.position = xcb_translate_coordinates(c, id, root, 0, 0);
    p.attributes = xcb_get_window_attributes(c, id);
    p.type = property(c, id, atoms[windowType]);
    p.state = property(c, id, atoms[wmState]);
    p.desktop = property(c, id, atoms[wmDesktop], 1);
    p.netName = property(c, id, atoms[wmName], 1024);
    p.name = property(c, id, XCB_ATOM_WM_NAME, 1024);
    p.wmClass = property(c, id, XCB_ATOM_WM_CLASS, 256);
    p.frameExtents = property(c, id, atoms[frameExtents], 4);
    p.gtkExtents = property(c, id, atoms[gtkFrameExtents], 4);
    p.normalHints = property(c, id, XCB_ATOM_WM_NORMAL_HINTS, 18);
    p.allowed = property(c, id, atoms[allowedActions]);
    p.transientFor = property(c, id, XCB_ATOM_WM_TRANSIENT_FOR, 1);
    if (resourceExtension) {
        p.clientIds = requestClientProcess(c, id);
    }
    return p;
}

// Awaits the replies before looking at any, so the early return for a vanished window leaves none
// queued in the connection. An expired batch also yields nullopt if geometry, position or
// attributes were not received in time.
std::optional<ReadWindow> collect(const WindowSystemXcb::Atoms& atoms, Batch& batch, const Pending& p,
                                  bool resourceExtension) {
    const auto geometry = batch.await<xcb_get_geometry_reply_t>(p.geometry.sequence);
    const auto position = batch.await<xcb_translate_coordinates_reply_t>(p.position.sequence);
    const auto attributes = batch.await<xcb_get_window_attributes_reply_t>(p.attributes.sequence);
    const auto type = batch.await<xcb_get_property_reply_t>(p.type.sequence);
    const auto state = batch.await<xcb_get_property_reply_t>(p.state.sequence);
    const auto desktop = batch.await<xcb_get_property_reply_t>(p.desktop.sequence);
    const auto netName = batch.await<xcb_get_property_reply_t>(p.netName.sequence);
    const auto name = batch.await<xcb_get_property_reply_t>(p.name.sequence);
    const auto wmClass = batch.await<xcb_get_property_reply_t>(p.wmClass.sequence);
    const auto frame = batch.await<xcb_get_property_reply_t>(p.frameExtents.sequence);
    const auto gtk = batch.await<xcb_get_property_reply_t>(p.gtkExtents.sequence);
    const auto hints = batch.await<xcb_get_property_reply_t>(p.normalHints.sequence);
    const auto allowed = batch.await<xcb_get_property_reply_t>(p.allowed.sequence);
    const auto transient = batch.await<xcb_get_property_reply_t>(p.transientFor.sequence);
    Reply<xcb_res_query_client_ids_reply_t> ids;
    if (resourceExtension)
        ids = batch.await<xcb_res_query_client_ids_reply_t>(p.clientIds.sequence);
    // A window that is gone answers its geometry with an error.
    if (!geometry || !position || !attributes)
        return std::nullopt;

    ReadWindow read;
    WindowDescription& window = read.description;
    window.id = p.id;
    // Viewable requires the ancestors to be mapped too, so a mapped client inside an unmapped
    // frame does not count.
    read.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;

    if (const std::optional<qint64> pid = clientProcessIn(ids.get()))
        window.pid = *pid;

    // The window manager acts on the first type it knows; ours are the first one listed.
    const QList<quint32> types = cardinals(type.get());
    if (!types.isEmpty())
        read.normalOrDialog = types.first() == atoms[typeNormal] || types.first() == atoms[typeDialog];
    const QList<quint32> transientParent = cardinals(transient.get());
    // A window with a transient parent is a dialog whatever its type says, but this does not alter
    // normalOrDialog.
    window.dialog = (!types.isEmpty() && types.first() == atoms[typeDialog]) ||
                    (!transientParent.isEmpty() && transientParent.first() != XCB_WINDOW_NONE);
    for (const quint32 value : cardinals(state.get())) {
        if (value == atoms[stateHidden])
            window.minimized = true;
        if (value == atoms[stateMaximizedVert])
            window.maximizedVertically = true;
        if (value == atoms[stateMaximizedHorz])
            window.maximizedHorizontally = true;
        if (value == atoms[stateFullScreen])
            window.fullScreen = true;
    }
    if (const QList<quint32> values = cardinals(desktop.get()); !values.isEmpty())
        read.desktop = values.first();

    if (netName && netName->type == atoms[utf8String])
        window.title = QString::fromUtf8(bytes(netName.get()));
    // The older name is used when the newer one is absent, empty or not typed as UTF-8.
    if (window.title.isEmpty() && name) {
        const QByteArray legacy = bytes(name.get());
        window.title = name->type == atoms[utf8String] ? QString::fromUtf8(legacy) : QString::fromLatin1(legacy);
    }
    // The property holds two NUL-separated strings, as in "xterm\0XTerm\0". The second is taken,
    // and value(1) gives an empty one if it is missing.
    const QList<QByteArray> classParts = bytes(wmClass.get()).split('\0');
    read.className = QString::fromLatin1(classParts.value(1));

    read.frameExtents = FrameExtents::from(cardinals(frame.get()));
    read.gtkExtents = FrameExtents::from(cardinals(gtk.get()));
    const FrameExtents& e = read.frameExtents;
    const FrameExtents& g = read.gtkExtents;
    // Decorations enlarge the rectangle and client-drawn shadows shrink it. Content of 800x600 at
    // (105,130) with extents 5 left, 5 right, 30 top and 5 bottom gives 810x635 at (100,100).
    window.frame = QRect(position->dst_x - e.left + g.left, position->dst_y - e.top + g.top,
                         int(geometry->width) + e.left + e.right - g.left - g.right,
                         int(geometry->height) + e.top + e.bottom - g.top - g.bottom);

    // Index 10 is the highest read below, hence at least 11 values.
    if (const QList<quint32> values = cardinals(hints.get()); values.size() >= 11) {
        const quint32 flags = values[0];
        if ((flags & hintResizeIncrement) && values[9] > 0 && values[10] > 0 && values[9] < 4096 && values[10] < 4096)
            window.resizeIncrement = QSize(int(values[9]), int(values[10]));
        // Equal minimum and maximum mean a fixed size: flags 48 (16 + 32) with both at 400x300
        // clear canResize.
        if ((flags & hintMinSize) && (flags & hintMaxSize) && values[5] == values[7] && values[6] == values[8] &&
            values[5] > 0)
            window.canResize = false;
    }
    // Type NONE means the property is absent, and the defaults stand. A list that is present but
    // empty turns all five abilities off.
    if (allowed && allowed->type != XCB_ATOM_NONE) {
        const QList<quint32> actions = cardinals(allowed.get());
        window.canMove = actions.contains(atoms[actionMove]);
        // Combined with the earlier result, so a fixed-size window stays fixed even if the resize
        // action is listed.
        window.canResize = window.canResize && actions.contains(atoms[actionResize]);
        window.canClose = actions.contains(atoms[actionClose]);
        window.canMinimize = actions.contains(atoms[actionMinimize]);
        window.canFullScreen = actions.contains(atoms[actionFullScreen]);
    }
    return read;
}


// `clients` bottom to top, as their top-level ancestors (the frames) are stacked among the root's
// children; a client whose frame cannot be found keeps its place at the bottom.
QList<quint32> stackedByFrames(xcb_connection_t* c, xcb_window_t root, const QList<quint32>& clients) {
    // Each entry starts as the client and climbs one parent per level until it is a child of the
    // root. For a client in A in B, the rounds set A, then B, then find the root as B's parent and
    // stop.
    std::vector<xcb_window_t> top(clients.cbegin(), clients.cend());
    std::vector<bool> done(top.size(), false);
    // A frame is rarely more than a few windows deep (icewm's: three); each level is one batch.
    for (int level = 0; level < 6; ++level) {
        std::vector<std::pair<std::size_t, xcb_query_tree_cookie_t>> asked;
        for (std::size_t i = 0; i < top.size(); ++i) {
            if (!done[i])
                asked.emplace_back(i, xcb_query_tree(c, top[i]));
        }
        if (asked.empty())
            break;
        Batch batch(c);
        for (const auto& [i, cookie] : asked) {
            const auto tree = batch.await<xcb_query_tree_reply_t>(cookie.sequence);
            // A failed query also ends the climb, leaving the highest ancestor reached, which may
            // not be found among the root's children.
            if (!tree || tree->parent == root || tree->parent == XCB_WINDOW_NONE)
                done[i] = true;
            else
                top[i] = tree->parent;
        }
    }
    const auto rootCookie = xcb_query_tree(c, root);
    Batch batch(c);
    const auto tree = batch.await<xcb_query_tree_reply_t>(rootCookie.sequence);
    // Without the root's children there is nothing to sort by, so the caller's order is returned.
    if (!tree)
        return clients;
    QHash<xcb_window_t, int> position;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    // The server lists children bottom to top, so a higher index is nearer the front.
    for (int i = 0; i < count; ++i)
        position.insert(children[i], i);
    std::vector<std::size_t> order(top.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Unknown tops rank as -1, below index 0: positions 7, unknown and 2 put the second client
    // first, then the third, then the first. Stability keeps the given order among clients with
    // equal rank.
    std::ranges::stable_sort(order, [&](std::size_t a, std::size_t b) {
        return position.value(top[a], -1) < position.value(top[b], -1);
    });
    QList<quint32> stacked;
    for (const std::size_t i : order)
        stacked.append(clients[qsizetype(i)]);
    return stacked;
}

} // namespace talvorn::platform::xcbwindows
