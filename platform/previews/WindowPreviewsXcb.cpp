#include "platform/previews/WindowPreviewsXcb.h"

#include <QLoggingCategory>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>
#include <cstdlib>
#include <future>
#include <xcb/composite.h>
#include <xcb/xcb.h>

namespace talvorn::platform {

namespace {

Q_LOGGING_CATEGORY(lcPreviews, "talvorn.WindowPreviews")

struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

} // namespace

struct WindowPreviewsXcb::Connection {
    // Worker thread, before anything else there.
    void open(const QByteArray& name);

    xcb_connection_t* connection = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    // _NET_WM_CM_S<n>: owned by the compositing manager of the screen, when one runs.
    xcb_atom_t compositorSelection = XCB_ATOM_NONE;
    bool composite = false;
    // Worker thread only.
    bool redirected = false;

    // Automatic redirection leaves the painting of the screen to the server, but every window is then
    // drawn off screen first; a compositing manager already keeps the pixmaps, and is left alone.
    void redirect(bool on) {
        if (!composite || xcb_connection_has_error(connection) || on == redirected)
            return;
        if (on) {
            if (compositorSelection != XCB_ATOM_NONE) {
                const Reply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
                    connection, xcb_get_selection_owner(connection, compositorSelection), nullptr));
                if (owner && owner->owner != XCB_WINDOW_NONE)
                    return;
            }
            xcb_composite_redirect_subwindows(connection, root, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
        } else {
            xcb_composite_unredirect_subwindows(connection, root, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
        }
        // The request is done (or failed) before the next capture looks for a pixmap.
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        redirected = on;
    }

    ~Connection() {
        if (connection)
            xcb_disconnect(connection);
    }

    // The child of the root window that holds `window`: the window manager's frame, or the window
    // itself when it is not reparented.
    xcb_window_t topLevel(xcb_window_t window) const {
        xcb_window_t current = window;
        for (int depth = 0; depth < 16; ++depth) {
            const Reply<xcb_query_tree_reply_t> tree(
                xcb_query_tree_reply(connection, xcb_query_tree(connection, current), nullptr));
            if (!tree)
                return XCB_WINDOW_NONE;
            if (tree->parent == root || tree->parent == XCB_WINDOW_NONE)
                return current;
            current = tree->parent;
        }
        return XCB_WINDOW_NONE;
    }

    std::optional<QImage> capture(xcb_window_t window, QSize size) const {
        if (!composite || xcb_connection_has_error(connection))
            return std::nullopt;
        const xcb_window_t frame = topLevel(window);
        if (frame == XCB_WINDOW_NONE)
            return std::nullopt;
        const Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, frame), nullptr));
        // An unmapped window (minimised, another desktop) has no contents to read.
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            return std::nullopt;
        const Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, frame), nullptr));
        if (!geometry || geometry->width == 0 || geometry->height == 0)
            return std::nullopt;

        const xcb_pixmap_t pixmap = xcb_generate_id(connection);
        const Reply<xcb_generic_error_t> named(
            xcb_request_check(connection, xcb_composite_name_window_pixmap_checked(connection, frame, pixmap)));
        if (named)
            return std::nullopt;
        const Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(
            connection,
            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, 0, 0, geometry->width, geometry->height,
                          ~0u),
            nullptr));
        xcb_free_pixmap(connection, pixmap);
        xcb_flush(connection);
        if (!image || (image->depth != 24 && image->depth != 32))
            return std::nullopt;
        const int width = geometry->width;
        const int height = geometry->height;
        const int length = xcb_get_image_data_length(image.get());
        if (length < width * height * 4)
            return std::nullopt;
        // 24- and 32-bit visuals both come as 32 bits per pixel; the alpha of a 32-bit window is what
        // its client drew, which a picture on our panel does not need.
        const QImage raw(xcb_get_image_data(image.get()), width, height, length / height, QImage::Format_RGB32);
        return raw.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
};

WindowPreviewsXcb::WindowPreviewsXcb(const QString& displayName)
    : m_connection(std::make_shared<Connection>())
    , m_displayName(displayName.toLocal8Bit())
    , m_opened(std::make_shared<std::promise<void>>())
    , m_connected(m_opened->get_future().share())
    , m_worker(std::make_unique<QThreadPool>()) {
    m_worker->setMaxThreadCount(1);
}

void WindowPreviewsXcb::beginConnecting() const {
    // Connected on the worker, which runs its tasks in order, so every capture and redirect comes after
    // it: made on the main thread, the connection's round trips held up the application's start.
    std::call_once(m_connecting, [this] {
        m_worker->start([connection = m_connection, name = m_displayName, opened = m_opened] {
            connection->open(name);
            opened->set_value();
        });
    });
}

void WindowPreviewsXcb::Connection::open(const QByteArray& name) {
    int screen = 0;
    xcb_connection_t* c = xcb_connect(name.isEmpty() ? nullptr : name.constData(), &screen);
    if (!c || xcb_connection_has_error(c)) {
        if (c)
            xcb_disconnect(c);
        return;
    }
    connection = c;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screen && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem == 0)
        return;
    root = screens.data->root;
    const QByteArray selection = "_NET_WM_CM_S" + QByteArray::number(screen);
    if (const Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, quint16(selection.size()), selection.constData()), nullptr));
        atom)
        compositorSelection = atom->atom;
    const Reply<xcb_composite_query_version_reply_t> version(
        xcb_composite_query_version_reply(c, xcb_composite_query_version(c, 0, 4), nullptr));
    if (!version || (version->major_version == 0 && version->minor_version < 2)) {
        qCInfo(lcPreviews) << "The X server has no Composite extension 0.2 or later; windows have no previews.";
        return;
    }
    composite = true;
}

class WindowPreviewsXcb::Held final : public WindowPreviews::Keeping {
public:
    explicit Held(WindowPreviewsXcb& owner) : m_owner(owner) {}
    ~Held() override { m_owner.release(); }

private:
    WindowPreviewsXcb& m_owner;
};

std::unique_ptr<WindowPreviews::Keeping> WindowPreviewsXcb::keepPictures() {
    // The worker runs one task at a time, in order: the redirect is in force before any capture asked
    // for after it.
    beginConnecting();
    if (m_keeping++ == 0)
        m_worker->start([connection = m_connection] { connection->redirect(true); });
    return std::make_unique<Held>(*this);
}

void WindowPreviewsXcb::release() {
    if (--m_keeping == 0)
        m_worker->start([connection = m_connection] { connection->redirect(false); });
}

WindowPreviewsXcb::~WindowPreviewsXcb() {
    m_worker->clear();
    m_worker->waitForDone();
}

bool WindowPreviewsXcb::canCapture() const {
    beginConnecting();
    m_connected.wait();
    return m_connection->composite;
}

void WindowPreviewsXcb::capture(quint32 window, QSize size, QObject* context,
                                std::function<void(std::optional<QImage>)> done) {
    beginConnecting();
    QPointer<QObject> receiver(context);
    m_worker->start([connection = m_connection, window, size, receiver, done = std::move(done)]() mutable {
        std::optional<QImage> image = connection->capture(window, size);
        if (!receiver)
            return;
        QMetaObject::invokeMethod(
            receiver.data(), [done = std::move(done), image = std::move(image)] { done(image); },
            Qt::QueuedConnection);
    });
}

} // namespace talvorn::platform
