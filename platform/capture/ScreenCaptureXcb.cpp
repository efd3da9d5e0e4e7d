#include "platform/capture/ScreenCaptureXcb.h"

#include "platform/displays/Edid.h"
#include "platform/displays/RandrOutputProperty.h"
#include "platform/x11/XcbClientProcess.h"

#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>
#include <xcb/composite.h>
#include <xcb/damage.h>
#include <xcb/randr.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>
#include <xcb/xfixes.h>

namespace talvorn::platform {
namespace {

struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;
struct Disconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

// Bytes asked for in one get_image: well inside any server's maximum reply.
constexpr int stripBytes = 4 << 20;
// Windows smaller than this on either edge are not offered: there is nothing to aim at.
constexpr int smallestPickableEdge = 24;

PlatformError failure(const char* sentence) { return PlatformError{QString::fromUtf8(sentence)}; }

struct Session {
    Connection connection;
    xcb_screen_t* screen = nullptr;
    int screenNumber = 0;
    xcb_connection_t* get() const { return connection.get(); }
};

std::expected<Session, PlatformError> connect(const QString& displayName) {
    int screenNumber = 0;
    const QByteArray name = displayName.toLocal8Bit();
    Connection connection(xcb_connect(name.isEmpty() ? nullptr : name.constData(), &screenNumber));
    if (!connection || xcb_connection_has_error(connection.get()))
        return std::unexpected(failure("TALVORN could not reach the X server to read the screen."));
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem)
        return std::unexpected(failure("TALVORN could not reach the X server to read the screen."));
    xcb_screen_t* screen = it.data;
    return Session{std::move(connection), screen, screenNumber};
}

xcb_atom_t atom(xcb_connection_t* c, const QByteArray& name) {
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.constData()), nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

Reply<xcb_get_property_reply_t> property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name,
                                         xcb_atom_t type, uint32_t words = 4096) {
    return Reply<xcb_get_property_reply_t>(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, type, 0, words), nullptr));
}

QList<uint32_t> cardinals(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
    QList<uint32_t> values;
    const auto reply = property(c, window, name, type);
    if (!reply || reply->format != 32)
        return values;
    const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    for (int i = 0; i < count; ++i)
        values.append(data[i]);
    return values;
}

int bitsPerPixel(xcb_connection_t* c, uint8_t depth) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
        if (it.data->depth == depth)
            return it.data->bits_per_pixel;
    return 0;
}

// The pixels of `rect` (in the drawable's own coordinates) as 32-bit RGB.
std::expected<QImage, PlatformError> readPixels(xcb_connection_t* c, xcb_drawable_t drawable, uint8_t depth,
                                                const QRect& rect) {
    if ((depth != 24 && depth != 32) || bitsPerPixel(c, depth) != 32
        || xcb_get_setup(c)->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return std::unexpected(PlatformError{
            QStringLiteral("TALVORN cannot read a screen of %1-bit colour; it reads 24- and 32-bit screens.")
                .arg(depth)});
    QImage image(rect.size(), QImage::Format_RGB32);
    if (image.isNull())
        return std::unexpected(PlatformError{
            QStringLiteral("TALVORN could not hold a picture of %1 × %2 pixels in memory.")
                .arg(rect.width())
                .arg(rect.height())});
    const int rowBytes = rect.width() * 4;
    const int stripRows = std::max(1, stripBytes / rowBytes);
    for (int top = 0; top < rect.height(); top += stripRows) {
        const int rows = std::min(stripRows, rect.height() - top);
        xcb_generic_error_t* error = nullptr;
        const Reply<xcb_get_image_reply_t> reply(xcb_get_image_reply(
            c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, static_cast<int16_t>(rect.x()),
                          static_cast<int16_t>(rect.y() + top), static_cast<uint16_t>(rect.width()),
                          static_cast<uint16_t>(rows), ~0u),
            &error));
        std::free(error);
        if (!reply)
            return std::unexpected(failure("The X server did not hand over the screen's pixels; try the capture again."));
        const int length = xcb_get_image_data_length(reply.get());
        if (length < rows * rowBytes)
            return std::unexpected(failure("The X server handed over fewer pixels than were asked for; try the capture again."));
        const uint8_t* data = xcb_get_image_data(reply.get());
        const int stride = length / rows;
        for (int row = 0; row < rows; ++row)
            std::memcpy(image.scanLine(top + row), data + static_cast<std::ptrdiff_t>(row) * stride,
                        static_cast<size_t>(rowBytes));
    }
    return image;
}

// Draws the pointer as the server shows it; `origin` is the picture's top left in root pixels.
void drawPointer(xcb_connection_t* c, QImage& image, const QPoint& origin) {
    const Reply<xcb_xfixes_query_version_reply_t> version(
        xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr));
    if (!version)
        return;
    const Reply<xcb_xfixes_get_cursor_image_reply_t> cursor(
        xcb_xfixes_get_cursor_image_reply(c, xcb_xfixes_get_cursor_image(c), nullptr));
    if (!cursor || cursor->width == 0 || cursor->height == 0)
        return;
    QImage picture(cursor->width, cursor->height, QImage::Format_ARGB32_Premultiplied);
    const uint32_t* pixels = xcb_xfixes_get_cursor_image_cursor_image(cursor.get());
    for (int y = 0; y < cursor->height; ++y)
        std::memcpy(picture.scanLine(y), pixels + static_cast<std::ptrdiff_t>(y) * cursor->width,
                    static_cast<size_t>(cursor->width) * 4);
    QPainter painter(&image);
    painter.drawImage(QPoint(cursor->x - cursor->xhot - origin.x(), cursor->y - cursor->yhot - origin.y()), picture);
}

// The child of the root that holds `window`: its frame under a reparenting window manager.
std::optional<xcb_window_t> topLevel(xcb_connection_t* c, xcb_window_t window, xcb_window_t root) {
    xcb_window_t current = window;
    for (int depth = 0; depth < 64; ++depth) {
        const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, current), nullptr));
        if (!tree)
            return std::nullopt;
        if (tree->parent == root || tree->parent == XCB_WINDOW_NONE)
            return current;
        current = tree->parent;
    }
    return std::nullopt;
}

struct Placement {
    QRect frame; // root pixels, border included
    uint8_t depth = 0;
};

std::optional<Placement> placement(xcb_connection_t* c, xcb_window_t window, xcb_window_t root) {
    const Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    if (!geometry)
        return std::nullopt;
    const Reply<xcb_translate_coordinates_reply_t> position(xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr));
    if (!position)
        return std::nullopt;
    const int border = geometry->border_width;
    return Placement{QRect(position->dst_x - border, position->dst_y - border, geometry->width + 2 * border,
                           geometry->height + 2 * border),
                     geometry->depth};
}

Reply<xcb_get_window_attributes_reply_t> attributesOf(xcb_connection_t* c, xcb_window_t window) {
    return Reply<xcb_get_window_attributes_reply_t>(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
}

bool viewable(xcb_connection_t* c, xcb_window_t window) {
    const auto attributes = attributesOf(c, window);
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

// The part of a window's frame (root pixels) that shows the window: a window that draws its own
// decorations declares the shadow it keeps around them in _GTK_FRAME_EXTENTS (left, right, top, bottom,
// inside its own edges), and that margin is cut away. Other windows keep their whole frame.
QRect visibleFrame(xcb_connection_t* c, xcb_window_t client, const QRect& frame, xcb_window_t root) {
    const QList<uint32_t> extents = cardinals(c, client, atom(c, "_GTK_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
    if (extents.size() != 4 || std::all_of(extents.cbegin(), extents.cend(), [](uint32_t e) { return e == 0; }))
        return frame;
    const auto where = placement(c, client, root);
    if (!where)
        return frame;
    // Each margin is at most the window's own size; a larger one would turn the rectangle inside out.
    const auto margin = [](uint32_t value, int edge) { return int(std::min<uint32_t>(value, uint32_t(edge))); };
    const QRect shown = where->frame.adjusted(margin(extents[0], where->frame.width()), margin(extents[2], where->frame.height()),
                                              -margin(extents[1], where->frame.width()),
                                              -margin(extents[3], where->frame.height()))
                        & frame;
    return shown.isEmpty() ? frame : shown;
}

bool selectionOwned(xcb_connection_t* c, const QByteArray& name) {
    const xcb_atom_t selection = atom(c, name);
    if (selection == XCB_ATOM_NONE)
        return false;
    const Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

// A window manager that keeps the EWMH lists runs now: its check window exists and names itself. The
// root's lists outlive a window manager that was killed, so their presence alone proves nothing.
bool ewmhManagerRuns(xcb_connection_t* c, xcb_window_t root) {
    const xcb_atom_t check = atom(c, "_NET_SUPPORTING_WM_CHECK");
    const QList<uint32_t> named = cardinals(c, root, check, XCB_ATOM_WINDOW);
    if (named.isEmpty() || named.first() == XCB_WINDOW_NONE)
        return false;
    const QList<uint32_t> itself = cardinals(c, named.first(), check, XCB_ATOM_WINDOW);
    return !itself.isEmpty() && itself.first() == named.first();
}

bool hasWmState(xcb_connection_t* c, xcb_window_t window, xcb_atom_t wmState) {
    const auto reply = property(c, window, wmState, wmState, 2);
    return reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) > 0;
}

// The application's window inside a frame: the first window below `window` that carries WM_STATE.
std::optional<xcb_window_t> clientBelow(xcb_connection_t* c, xcb_window_t window, xcb_atom_t wmState, int depth) {
    if (depth > 4)
        return std::nullopt;
    const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
    if (!tree)
        return std::nullopt;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    for (int i = count - 1; i >= 0; --i)
        if (hasWmState(c, children[i], wmState))
            return children[i];
    for (int i = count - 1; i >= 0; --i)
        if (const auto found = clientBelow(c, children[i], wmState, depth + 1))
            return found;
    return std::nullopt;
}

// The applications' windows as ICCCM finds them, bottom to top, for a session without an EWMH window
// manager: each shown top level that carries WM_STATE, or holds a window that does (a frame). With no
// window manager at all nobody sets WM_STATE, and the top levels are the applications' own windows.
QList<uint32_t> icccmClients(const Session& session, xcb_atom_t wmState) {
    xcb_connection_t* c = session.get();
    QList<uint32_t> clients;
    const Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, session.screen->root), nullptr));
    if (!tree)
        return clients;
    const bool managed = selectionOwned(c, QByteArray("WM_S") + QByteArray::number(session.screenNumber));
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const auto attributes = attributesOf(c, children[i]);
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE || attributes->override_redirect
            || attributes->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT)
            continue;
        if (hasWmState(c, children[i], wmState))
            clients.append(children[i]);
        else if (const auto client = clientBelow(c, children[i], wmState, 0))
            clients.append(*client);
        else if (!managed)
            clients.append(children[i]);
    }
    return clients;
}

QString title(xcb_connection_t* c, xcb_window_t window) {
    if (const auto name = property(c, window, atom(c, "_NET_WM_NAME"), atom(c, "UTF8_STRING"), 256);
        name && xcb_get_property_value_length(name.get()) > 0)
        return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(name.get())),
                                 xcb_get_property_value_length(name.get()));
    if (const auto name = property(c, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 256))
        return QString::fromLatin1(static_cast<const char*>(xcb_get_property_value(name.get())),
                                   xcb_get_property_value_length(name.get()));
    return {};
}

xcb_atom_t existingAtom(xcb_connection_t* c, const char* name) {
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// The identity the Displays page gives the display on `output`: from the EDID it sent and its connector.
QString outputIdentity(xcb_connection_t* c, xcb_randr_output_t output, xcb_atom_t edidAtom) {
    const Reply<xcb_randr_get_output_info_reply_t> info(
        xcb_randr_get_output_info_reply(c, xcb_randr_get_output_info(c, output, XCB_CURRENT_TIME), nullptr));
    const QString connector =
        info ? QString::fromLatin1(reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.get())),
                                   xcb_randr_get_output_info_name_length(info.get()))
             : QString();
    return Edid::identityText(randrOutputProperty(c, output, edidAtom), connector);
}

bool compositingManagerRuns(const Session& session) {
    xcb_connection_t* c = session.get();
    if (!selectionOwned(c, QByteArray("_NET_WM_CM_S") + QByteArray::number(session.screenNumber)))
        return false;
    const Reply<xcb_composite_query_version_reply_t> version(
        xcb_composite_query_version_reply(c, xcb_composite_query_version(c, 0, 2), nullptr));
    return version && (version->major_version > 0 || version->minor_version >= 2);
}

} // namespace

ScreenCaptureXcb::ScreenCaptureXcb(QString displayName, Server server)
    : m_displayName(std::move(displayName))
    , m_answered(server == Server::answered) {}

bool ScreenCaptureXcb::canCapture() const {
    if (m_answered.load(std::memory_order_relaxed))
        return true;
    const bool reached = connect(m_displayName).has_value();
    if (reached)
        m_answered.store(true, std::memory_order_relaxed);
    return reached;
}

std::expected<QList<ScreenCapture::Display>, PlatformError> ScreenCaptureXcb::displays() const {
    auto session = connect(m_displayName);
    if (!session)
        return std::unexpected(session.error());
    xcb_connection_t* c = session->get();
    const QRect rootFrame(0, 0, session->screen->width_in_pixels, session->screen->height_in_pixels);
    QList<Display> found;
    const Reply<xcb_randr_query_version_reply_t> version(
        xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
    if (version && (version->major_version > 1 || version->minor_version >= 5)) {
        const xcb_atom_t edid = existingAtom(c, "EDID");
        const Reply<xcb_randr_get_monitors_reply_t> monitors(
            xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, session->screen->root, 1), nullptr));
        if (monitors) {
            for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem;
                 xcb_randr_monitor_info_next(&it)) {
                const xcb_randr_monitor_info_t* info = it.data;
                const int outputs = xcb_randr_monitor_info_outputs_length(info);
                Display display;
                // A monitor made without outputs (xrandr --setmonitor … none) is known by its name.
                display.id = outputs > 0 ? xcb_randr_monitor_info_outputs(info)[0] : info->name;
                display.frame = QRect(info->x, info->y, info->width, info->height) & rootFrame;
                const Reply<xcb_get_atom_name_reply_t> name(
                    xcb_get_atom_name_reply(c, xcb_get_atom_name(c, info->name), nullptr));
                if (name)
                    display.name = QString::fromUtf8(xcb_get_atom_name_name(name.get()),
                                                     xcb_get_atom_name_name_length(name.get()));
                if (display.frame.isEmpty())
                    continue;
                display.uuid = outputs > 0 ? outputIdentity(c, display.id, edid)
                                           : Edid::identityText({}, display.name);
                if (info->primary)
                    found.prepend(display);
                else
                    found.append(display);
            }
        }
    }
    if (found.isEmpty())
        found.append(Display{session->screen->root, rootFrame, 1.0, QStringLiteral("Screen"),
                             Edid::identityText({}, QStringLiteral("Screen"))});
    return found;
}

std::expected<QList<ScreenCapture::Window>, PlatformError> ScreenCaptureXcb::windows() const {
    auto session = connect(m_displayName);
    if (!session)
        return std::unexpected(session.error());
    xcb_connection_t* c = session->get();
    const xcb_window_t root = session->screen->root;
    const bool ewmh = ewmhManagerRuns(c, root);
    QList<uint32_t> stacking;
    if (ewmh) {
        stacking = cardinals(c, root, atom(c, "_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
        if (stacking.isEmpty())
            stacking = cardinals(c, root, atom(c, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
    }
    if (stacking.isEmpty())
        stacking = icccmClients(*session, atom(c, "WM_STATE"));
    // Desktops are the window manager's; without one every window is on the one there is.
    const QList<uint32_t> currentDesktop =
        ewmh ? cardinals(c, root, atom(c, "_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL) : QList<uint32_t>{};
    const xcb_atom_t wmDesktop = atom(c, "_NET_WM_DESKTOP");
    const xcb_atom_t wmState = atom(c, "_NET_WM_STATE");
    const xcb_atom_t hidden = atom(c, "_NET_WM_STATE_HIDDEN");
    const xcb_atom_t wmType = atom(c, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t typeNormal = atom(c, "_NET_WM_WINDOW_TYPE_NORMAL");
    const xcb_atom_t typeDialog = atom(c, "_NET_WM_WINDOW_TYPE_DIALOG");
    const xcb_atom_t wmPid = atom(c, "_NET_WM_PID");

    QList<Window> offered;
    for (auto it = stacking.crbegin(); it != stacking.crend(); ++it) {
        const xcb_window_t client = *it;
        const auto attributes = attributesOf(c, client);
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE || attributes->override_redirect)
            continue;
        if (cardinals(c, client, wmState, XCB_ATOM_ATOM).contains(hidden))
            continue;
        const QList<uint32_t> types = cardinals(c, client, wmType, XCB_ATOM_ATOM);
        if (!types.isEmpty() && !types.contains(typeNormal) && !types.contains(typeDialog))
            continue;
        const QList<uint32_t> desktop = cardinals(c, client, wmDesktop, XCB_ATOM_CARDINAL);
        if (!desktop.isEmpty() && !currentDesktop.isEmpty() && desktop.first() != 0xFFFFFFFFu
            && desktop.first() != currentDesktop.first())
            continue;
        const auto frame = topLevel(c, client, root);
        if (!frame || !viewable(c, *frame))
            continue;
        const auto where = placement(c, *frame, root);
        if (!where)
            continue;
        const QRect shown = visibleFrame(c, client, where->frame, root);
        if (shown.width() < smallestPickableEdge || shown.height() < smallestPickableEdge)
            continue;
        const QList<uint32_t> declared = cardinals(c, client, wmPid, XCB_ATOM_CARDINAL);
        qint64 pid = declared.isEmpty() ? 0 : qint64(declared.first());
        if (pid <= 0)
            pid = clientProcess(c, client).value_or(0);
        offered.append(Window{client, shown, title(c, client), pid});
    }
    return offered;
}

std::expected<QImage, PlatformError> ScreenCaptureXcb::grabArea(const QRect& rect, bool showsCursor) const {
    auto session = connect(m_displayName);
    if (!session)
        return std::unexpected(session.error());
    const QRect cut = rect & QRect(0, 0, session->screen->width_in_pixels, session->screen->height_in_pixels);
    if (cut.isEmpty())
        return std::unexpected(failure("The chosen area lies outside the screen."));
    auto image = readPixels(session->get(), session->screen->root, session->screen->root_depth, cut);
    if (image && showsCursor)
        drawPointer(session->get(), *image, cut.topLeft());
    return image;
}

std::expected<QImage, PlatformError> ScreenCaptureXcb::grabWindow(quint32 window, bool showsCursor) const {
    auto session = connect(m_displayName);
    if (!session)
        return std::unexpected(session.error());
    xcb_connection_t* c = session->get();
    const xcb_window_t root = session->screen->root;
    const PlatformError gone = failure("The window is no longer on screen.");
    const auto frame = topLevel(c, window, root);
    if (!frame || !viewable(c, *frame))
        return std::unexpected(gone);
    const auto where = placement(c, *frame, root);
    if (!where || where->frame.isEmpty())
        return std::unexpected(gone);
    const QRect shown = visibleFrame(c, window, where->frame, root);

    std::expected<QImage, PlatformError> image = std::unexpected(gone);
    if (compositingManagerRuns(*session)) {
        const xcb_pixmap_t pixmap = xcb_generate_id(c);
        xcb_generic_error_t* error =
            xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, *frame, pixmap));
        if (!error) {
            image = readPixels(c, pixmap, where->depth, shown.translated(-where->frame.topLeft()));
            xcb_free_pixmap(c, pixmap);
        }
        std::free(error);
    }
    if (!image) {
        // Without a compositing manager the server keeps no picture of a covered window: the screen
        // under its frame is the best there is.
        const QRect cut = shown & QRect(0, 0, session->screen->width_in_pixels, session->screen->height_in_pixels);
        if (cut.isEmpty())
            return std::unexpected(gone);
        image = readPixels(c, root, session->screen->root_depth, cut);
        if (image && showsCursor)
            drawPointer(c, *image, cut.topLeft());
        return image;
    }
    if (showsCursor)
        drawPointer(c, *image, shown.topLeft());
    return image;
}

std::optional<QImage> ScreenCaptureXcb::desktopPicture(const QRect& rect) const {
    auto session = connect(m_displayName);
    if (!session)
        return std::nullopt;
    xcb_connection_t* c = session->get();
    // Wallpaper setters publish the root's background pixmap under one of these names.
    for (const char* name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"}) {
        const QList<uint32_t> pixmap = cardinals(c, session->screen->root, atom(c, name), XCB_ATOM_PIXMAP);
        if (pixmap.isEmpty() || pixmap.first() == XCB_NONE)
            continue;
        const Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(c, xcb_get_geometry(c, pixmap.first()), nullptr));
        if (!geometry)
            continue;
        const QRect cut = rect & QRect(0, 0, geometry->width, geometry->height);
        if (cut.isEmpty())
            continue;
        if (auto picture = readPixels(c, pixmap.first(), geometry->depth, cut))
            return *picture;
    }
    return std::nullopt;
}

std::optional<QPoint> ScreenCaptureXcb::pointer() const {
    auto session = connect(m_displayName);
    if (!session)
        return std::nullopt;
    xcb_connection_t* c = session->get();
    const Reply<xcb_query_pointer_reply_t> reply(
        xcb_query_pointer_reply(c, xcb_query_pointer(c, session->screen->root), nullptr));
    if (!reply)
        return std::nullopt;
    return QPoint(reply->root_x, reply->root_y);
}

namespace {

// A child of the root as the server stacks it: its frame (border included) and whether it shows.
struct StackedWindow {
    xcb_window_t window = XCB_WINDOW_NONE;
    QRect frame;
    int border = 0;
    bool shown = false;
};

// The root's children, bottom to top, each asked for in one pipelined batch.
QList<StackedWindow> rootChildren(xcb_connection_t* c, xcb_window_t root) {
    QList<StackedWindow> stack;
    const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    if (!tree)
        return stack;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    std::vector<xcb_get_window_attributes_cookie_t> attributes(size_t(std::max(count, 0)));
    std::vector<xcb_get_geometry_cookie_t> geometries(size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        attributes[size_t(i)] = xcb_get_window_attributes(c, children[i]);
        geometries[size_t(i)] = xcb_get_geometry(c, children[i]);
    }
    for (int i = 0; i < count; ++i) {
        const Reply<xcb_get_window_attributes_reply_t> a(xcb_get_window_attributes_reply(c, attributes[size_t(i)], nullptr));
        const Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, geometries[size_t(i)], nullptr));
        StackedWindow one;
        one.window = children[i];
        if (a && g) {
            one.shown = a->map_state == XCB_MAP_STATE_VIEWABLE && a->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
            const int border = g->border_width;
            one.frame = QRect(g->x, g->y, g->width + 2 * border, g->height + 2 * border);
            one.border = border;
        }
        stack.append(one);
    }
    return stack;
}

// Where `window` shows, in root pixels: its frame cut to its bounding shape (a rounded panel's corners
// were never over what lies beneath, so nothing there is uncovered when it goes).
QRegion shownRegion(xcb_connection_t* c, const StackedWindow& window) {
    const QRect& frame = window.frame;
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(c, &xcb_shape_id);
    if (!shape || !shape->present)
        return QRegion(frame);
    const Reply<xcb_shape_get_rectangles_reply_t> rectangles(xcb_shape_get_rectangles_reply(
        c, xcb_shape_get_rectangles(c, window.window, XCB_SHAPE_SK_BOUNDING), nullptr));
    if (!rectangles)
        return QRegion(frame);
    QRegion shown;
    const xcb_rectangle_t* each = xcb_shape_get_rectangles_rectangles(rectangles.get());
    for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(rectangles.get()); ++i)
        shown += QRect(each[i].x, each[i].y, each[i].width, each[i].height);
    // The shape is given from the window's inner corner, inside its border.
    return shown.translated(frame.topLeft() + QPoint(window.border, window.border)) & frame;
}

// What of `top`'s place some other client must draw again once `top` and the rest of `leaving` are
// gone: only where another shown window lies beneath it. Where the root lies beneath, the server
// paints the root's background itself as it takes the window down, and a root without a background
// (a display manager's "-background none", with no desktop window) is drawn by nobody, and reported
// by nobody; and where a window above covers the place nothing is uncovered at all. Waiting on
// either would run the shot out to its limit.
QRegion toBeDrawnOver(const QList<StackedWindow>& stack, xcb_window_t top, const QList<xcb_window_t>& leaving,
                      const QRegion& shown) {
    qsizetype at = -1;
    for (qsizetype i = 0; i < stack.size(); ++i)
        if (stack.at(i).window == top)
            at = i;
    if (at < 0)
        return {};
    const QRect place = stack.at(at).frame;
    QRegion beneath, above;
    for (qsizetype i = 0; i < stack.size(); ++i) {
        const StackedWindow& other = stack.at(i);
        if (i == at || !other.shown || leaving.contains(other.window))
            continue;
        (i < at ? beneath : above) += other.frame & place;
    }
    return (beneath - above) & shown;
}

// Without a compositor, gone from the server is not yet gone from the screen: the windows beneath draw
// the uncovered place again only when they next paint, and until then the screen still shows what was
// hidden. So the watch begins while the windows show. Each is followed by the child of the root that
// holds it (its frame, under a reparenting window manager), since only that one's going uncovers the
// place; its unmap is heard as an event, in order with the drawing the root reports, so what is drawn
// after it is the repaint of its place, and drawing heard before it was drawing on the window itself.
class OffScreenWatchXcb final : public OffScreenWatch {
public:
    struct Hidden {
        xcb_window_t top = XCB_WINDOW_NONE;
        QRegion place; // still to be drawn over, once the window is gone
        bool gone = false;
    };

    OffScreenWatchXcb(Session session, QList<Hidden> hidden, uint8_t damageEvent)
        : m_session(std::move(session))
        , m_hidden(std::move(hidden))
        , m_damageEvent(damageEvent) {}

    bool wait(std::chrono::milliseconds limit) override {
        std::lock_guard lock(m_mutex);
        if (!m_answer)
            m_answer = follow(limit);
        // Heard out: the server would otherwise keep every drawing on the screen for a connection that
        // no longer reads (a selection can stay up a long while after its windows went).
        m_session.connection.reset();
        return *m_answer;
    }

private:
    bool follow(std::chrono::milliseconds limit) {
        xcb_connection_t* c = m_session.get();
        const auto deadline = std::chrono::steady_clock::now() + limit;
        const auto settled = [&] {
            return std::all_of(m_hidden.cbegin(), m_hidden.cend(), [&](const Hidden& one) {
                return one.gone && (!m_damageEvent || one.place.isEmpty());
            });
        };
        for (;;) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
                take(event);
                std::free(event);
            }
            if (xcb_connection_has_error(c))
                return false;
            if (settled())
                return true;
            if (std::chrono::steady_clock::now() >= deadline)
                // Off the server but perhaps not yet drawn over: the shot goes ahead, as it would without
                // DAMAGE.
                return std::all_of(m_hidden.cbegin(), m_hidden.cend(), [](const Hidden& one) { return one.gone; });
            // The toolkit sends the unmap when its event loop next turns, the window manager takes the
            // frame down after it, and the windows beneath repaint a moment later.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    void take(const xcb_generic_event_t* event) {
        const uint8_t type = event->response_type & 0x7f;
        const auto mark = [&](xcb_window_t window) {
            for (Hidden& one : m_hidden)
                if (one.top == window)
                    one.gone = true;
        };
        if (type == XCB_UNMAP_NOTIFY)
            mark(reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window);
        else if (type == XCB_DESTROY_NOTIFY)
            mark(reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window);
        else if (m_damageEvent && type == m_damageEvent) {
            const auto* notice = reinterpret_cast<const xcb_damage_notify_event_t*>(event);
            const QRect drawn(notice->area.x, notice->area.y, notice->area.width, notice->area.height);
            for (Hidden& one : m_hidden)
                if (one.gone)
                    one.place -= drawn;
        }
    }

    std::mutex m_mutex;
    Session m_session;
    QList<Hidden> m_hidden;
    uint8_t m_damageEvent = 0;
    std::optional<bool> m_answer;
};

} // namespace

std::shared_ptr<OffScreenWatch> ScreenCaptureXcb::watchOffScreen(const QList<quint32>& windows) const {
    auto session = connect(m_displayName);
    if (!session)
        return nullptr;
    xcb_connection_t* c = session->get();
    const xcb_window_t root = session->screen->root;
    const QRect screen(0, 0, session->screen->width_in_pixels, session->screen->height_in_pixels);
    QList<xcb_window_t> tops;
    for (const quint32 window : windows) {
        const auto top = topLevel(c, window, root);
        if (!top || !viewable(c, *top) || !viewable(c, window) || tops.contains(*top))
            continue; // not on the screen: nothing to wait for
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, *top, XCB_CW_EVENT_MASK, &mask);
        tops.append(*top);
    }
    QList<OffScreenWatchXcb::Hidden> hidden;
    if (!tops.isEmpty()) {
        const QList<StackedWindow> stack = rootChildren(c, root);
        for (const xcb_window_t top : std::as_const(tops)) {
            StackedWindow itself;
            for (const StackedWindow& one : stack)
                if (one.window == top)
                    itself = one;
            hidden.append({top, toBeDrawnOver(stack, top, tops, shownRegion(c, itself)) & screen, false});
        }
    }
    uint8_t damageEvent = 0;
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c, &xcb_damage_id);
    if (!hidden.isEmpty() && damage && damage->present) {
        const Reply<xcb_damage_query_version_reply_t> version(
            xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
        if (version) {
            damageEvent = uint8_t(damage->first_event + XCB_DAMAGE_NOTIFY);
            xcb_damage_create(c, xcb_generate_id(c), root, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        }
    }
    // Both in force before this returns, and so before the caller hides anything: a window the toolkit
    // unmaps from here on is heard going.
    const Reply<xcb_get_input_focus_reply_t> sync(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    if (!sync)
        return nullptr;
    return std::make_shared<OffScreenWatchXcb>(std::move(*session), std::move(hidden), damageEvent);
}

std::expected<void, PlatformError> ScreenCaptureXcb::scrollDown(const QPoint& at, int notches) const {
    auto session = connect(m_displayName);
    if (!session)
        return std::unexpected(session.error());
    xcb_connection_t* c = session->get();
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(c, &xcb_test_id);
    if (!xtest || !xtest->present)
        return std::unexpected(PlatformError{QStringLiteral("The display server does not let TALVORN scroll for you.")});
    const xcb_window_t root = session->screen->root;
    const Reply<xcb_query_pointer_reply_t> before(xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr));
    // X's wheel is buttons 4 (up) and 5 (down), pressed and released once per notch.
    constexpr uint8_t wheelDown = 5;
    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, static_cast<int16_t>(at.x()),
                        static_cast<int16_t>(at.y()), 0);
    for (int notch = 0; notch < notches; ++notch) {
        xcb_test_fake_input(c, XCB_BUTTON_PRESS, wheelDown, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_BUTTON_RELEASE, wheelDown, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    if (before)
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, before->root_x, before->root_y, 0);
    // The events are delivered once the server has them all.
    const Reply<xcb_get_input_focus_reply_t> sync(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    if (!sync)
        return std::unexpected(PlatformError{QStringLiteral("The display server went away while scrolling.")});
    return {};
}

} // namespace talvorn::platform
