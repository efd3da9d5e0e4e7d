/*
 * Talks to the X server on Qt's own connection to shape a window's input and visible area, set its
 * window type, and report whether a compositing manager runs. Each window call fetches the
 * connection afresh, sends its request and flushes, and does nothing when there is no X11
 * connection. Watching is separate: a filter on Qt's event stream owns a hidden window to which
 * XFixes reports changes of the selection's owner, and it hands each one to the callback through
 * the event queue. Support for input shapes is asked for once, at construction, and gates the
 * input region.
 */
#include "platform/overlay/OverlayWindowingXcb.h"

#include "platform/x11/Compositing.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <cmath>
#include <cstdlib>
#include <vector>
#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

namespace talvorn::platform {

namespace {

// Null without a QGuiApplication or when Qt runs on a platform other than X11. The connection
// stays Qt's, so nothing here may disconnect it.
xcb_connection_t* qtConnection() {
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The rectangles in the window's device pixels, which is what the server counts in.
std::vector<xcb_rectangle_t> deviceRectangles(const QWidget& window, const QList<QRect>& rects) {
    const double ratio = window.devicePixelRatioF();
    std::vector<xcb_rectangle_t> out;
    for (const QRect& rect : rects) {
        // Edges are rounded outwards so that a fractional scale does not cut a strip off the
        // shape: at ratio 1.5, x 1 and width 3 run from floor(1.5) = 1 to ceil(6.0) = 6, a width
        // of 5. The far edge is x + width because QRect::right() is one less than that.
        const int left = int(std::floor(rect.left() * ratio));
        const int top = int(std::floor(rect.top() * ratio));
        const int right = int(std::ceil((rect.x() + rect.width()) * ratio));
        const int bottom = int(std::ceil((rect.y() + rect.height()) * ratio));
        // Empty rectangles must go before the unsigned casts below, where a negative width would
        // become a huge one.
        if (right <= left || bottom <= top)
            continue;
        out.push_back(xcb_rectangle_t{qint16(left), qint16(top), quint16(right - left), quint16(bottom - top)});
    }
    return out;
}

// Waits for a round trip to the server. XCB_ATOM_NONE means the request failed, and the filter
// below then registers for nothing.
xcb_atom_t compositorSelection(xcb_connection_t* connection) {
    const QByteArray name = compositorSelectionName();
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, quint16(name.size()), name.constData()),
                              nullptr),
        &std::free);
    return atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace

// Hears XFixes' news of the compositor selection's owner on Qt's connection, where the selection was
// asked for; Qt passes every event it does not know to native filters.
class OverlayWindowingXcb::Filter final : public QAbstractNativeEventFilter, public OverlayWindowing::Watch {
public:
    Filter(xcb_connection_t* connection, std::function<void(bool)> changed)
        : m_connection(connection)
        , m_changed(std::move(changed)) {
        const xcb_query_extension_reply_t* fixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
        m_selection = compositorSelection(connection);
        // Leaves m_window at XCB_WINDOW_NONE, which the destructor takes as nothing to undo. The
        // watch then exists, but its callback is not called.
        if (!fixes || !fixes->present || m_selection == XCB_ATOM_NONE)
            return;
        m_firstEvent = fixes->first_event;
        // A connection must announce its version before XFixes takes requests; Qt's has already.
        xcb_discard_reply(connection, xcb_xfixes_query_version(connection, 5, 0).sequence);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        // Never mapped: it only gives XFixes a window to address its events to, and its id tells
        // this watch's events from those of another watch on the same connection.
        m_window = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, m_window, screen->root, -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_xfixes_select_selection_input(connection, m_window, m_selection,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        xcb_flush(connection);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~Filter() override {
        if (m_window == XCB_WINDOW_NONE)
            return;
        // The filter goes first, so that Qt cannot pass an event to an object being destroyed.
        // Destroying the window also ends the XFixes subscription made for it.
        QCoreApplication::instance()->removeNativeEventFilter(this);
        xcb_destroy_window(m_connection, m_window);
        xcb_flush(m_connection);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit marks events sent by another client and is masked off. XFixes events are
        // numbered from a base the server assigns, hence the sum.
        if ((event->response_type & 0x7f) != m_firstEvent + XCB_XFIXES_SELECTION_NOTIFY)
            return false;
        const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
        if (notify->selection != m_selection || notify->window != m_window)
            return false;
        // Only a new, real owner counts as running; the destroyed window and closed client
        // subtypes give false. A compositing manager that quits and is started again thus yields
        // false, then true.
        const bool compositing = notify->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER &&
                                 notify->owner != XCB_WINDOW_NONE;
        // Called after the event is handled: the handler may drop this watch.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [changed = m_changed, compositing] { changed(compositing); },
            Qt::QueuedConnection);
        // The event is not consumed, so other watches and Qt still get it.
        return false;
    }

private:
    xcb_connection_t* m_connection;
    // Copied into each queued call, so the function outlives this watch if the handler destroys it
    // while running.
    std::function<void(bool)> m_changed;
    xcb_atom_t m_selection = XCB_ATOM_NONE;
    xcb_window_t m_window = XCB_WINDOW_NONE;
    quint8 m_firstEvent = 0;
};

OverlayWindowingXcb::OverlayWindowingXcb() {
    xcb_connection_t* connection = qtConnection();
    if (!connection)
        return;
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(connection, &xcb_shape_id);
    if (!shape || !shape->present)
        return;
    // A failed request gives a null version and leaves input shapes off, as the early returns do.
    // Version 1.0 fails the test below; 1.1 and 2.0 pass.
    const std::unique_ptr<xcb_shape_query_version_reply_t, decltype(&std::free)> version(
        xcb_shape_query_version_reply(connection, xcb_shape_query_version(connection), nullptr), &std::free);
    // Input shapes came with SHAPE 1.1.
    m_shapeInput = version && (version->major_version > 1 || (version->major_version == 1 && version->minor_version >= 1));
}

OverlayWindowingXcb::~OverlayWindowingXcb() = default;

void OverlayWindowingXcb::setInputRegion(QWidget& window, const QList<QRect>& region) {
    xcb_connection_t* connection = qtConnection();
    if (!connection || !m_shapeInput)
        return;
    const std::vector<xcb_rectangle_t> rects = deviceRectangles(window, region);
    // XCB_SHAPE_SO_SET replaces the earlier region instead of adding to it. With no rectangles the
    // request is still sent, since that is what makes the input region empty. Unsorted promises
    // the server nothing about the order of the list.
    xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED,
                         xcb_window_t(window.winId()), 0, 0, quint32(rects.size()), rects.data());
    xcb_flush(connection);
}

void OverlayWindowingXcb::markAsNotification(QWidget& window) {
    xcb_connection_t* connection = qtConnection();
    if (!connection)
        return;
    const auto atom = [connection](const char* name) {
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, quint16(qstrlen(name)), name), nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    };
    const xcb_atom_t type = atom("_NET_WM_WINDOW_TYPE");
    const xcb_atom_t notification = atom("_NET_WM_WINDOW_TYPE_NOTIFICATION");
    if (type == XCB_ATOM_NONE || notification == XCB_ATOM_NONE)
        return;
    // Replacing drops whatever list of types the toolkit wrote, leaving this one as the only type.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window.winId()), type, XCB_ATOM_ATOM, 32, 1,
                        &notification);
    xcb_flush(connection);
}

void OverlayWindowingXcb::setBoundingShape(QWidget& window, const std::optional<QRegion>& shape) {
    xcb_connection_t* connection = qtConnection();
    if (!connection)
        return;
    const auto id = xcb_window_t(window.winId());
    // No shape and an empty region are opposites: the None pixmap removes the shape so the whole
    // window shows, while an empty region sends zero rectangles and hides all of it.
    if (!shape) {
        xcb_shape_mask(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, id, 0, 0, XCB_PIXMAP_NONE);
    } else {
        const std::vector<xcb_rectangle_t> rects =
            deviceRectangles(window, QList<QRect>(shape->begin(), shape->end()));
        xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED, id, 0,
                             0, quint32(rects.size()), rects.data());
    }
    xcb_flush(connection);
}

bool OverlayWindowingXcb::isCompositing() const { return compositorRunning(); }

std::unique_ptr<OverlayWindowing::Watch> OverlayWindowingXcb::watchCompositing(std::function<void(bool)> changed) {
    xcb_connection_t* connection = qtConnection();
    if (!connection)
        return nullptr;
    // The callback hears changes only, not the present state, so a caller that needs a starting
    // value asks isCompositing.
    return std::make_unique<Filter>(connection, std::move(changed));
}

} // namespace talvorn::platform
