/*
 * Draws the desktop picture straight onto the X root window. Setting one display composes the
 * remembered pictures of all connected displays into one image of the root's size, uploads it as a
 * pixmap and makes that the root's background. Two root properties name the pixmap so that other
 * programs can find it and a later setter can release it. The pixmap must outlive the connection
 * that made it, which shapes the order of the steps. What is shown where is known only from this
 * object's own memory.
 */
#include "platform/desktop/DesktopPicturesX11.h"

#include "platform/desktop/DesktopPictureDrawing.h"
#include "platform/x11/XcbConnection.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <xcb/xcb.h>

namespace talvorn::platform {

namespace {

PlatformError failure(const QString& message) {
    return PlatformError{message, PlatformError::Reason::failed};
}

// The pixmap id an atom on the root names, or none.
xcb_pixmap_t rootPixmap(xcb_connection_t* c, xcb_window_t root, xcb_atom_t atom) {
    if (atom == XCB_ATOM_NONE)
        return XCB_NONE;
    // Asks for one 4-byte unit of the property and leaves the property in place.
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, atom, XCB_ATOM_PIXMAP, 0, 1), nullptr), &std::free);
    // A missing property has format 0, and one of another type comes back without its value, so
    // both end here as no pixmap.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return XCB_NONE;
    return *static_cast<const xcb_pixmap_t*>(xcb_get_property_value(reply.get()));
}

} // namespace

DesktopPicturesX11::DesktopPicturesX11(QByteArray display) : m_display(std::move(display)) {}

QList<DesktopScreen> DesktopPicturesX11::screens() const {
    return randrDesktopScreens(m_display);
}

std::optional<QString> DesktopPicturesX11::currentPicture(quint32 display) const {
    const auto shown = m_shown.constFind(display);
    if (shown == m_shown.constEnd())
        return std::nullopt;
    return shown->path;
}

DesktopPictureOptions DesktopPicturesX11::currentOptions(quint32 display) const {
    return m_shown.value(display).options;
}

std::expected<void, PlatformError> DesktopPicturesX11::setPicture(quint32 display, const QString& path,
                                                                  const DesktopPictureOptions& options) {
    const QList<DesktopScreen> monitors = screens();
    if (std::ranges::find(monitors, display, &DesktopScreen::display) == monitors.end())
        return std::unexpected(failure(QStringLiteral("This display is no longer connected.")));
    // A connection of its own for each picture is essential: the server keeps or frees resources
    // per client, so a shared one would lose the new pixmap when the former is released below.
    auto connection = XcbConnection::open(QString::fromLocal8Bit(m_display));
    if (!connection)
        return std::unexpected(failure(QStringLiteral("The X server could not be reached.")));
    xcb_connection_t* c = connection->get();
    const xcb_setup_t* setup = xcb_get_setup(c);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
    // The image is sent exactly as Qt stores it, four bytes to a pixel, which a depth such as 16
    // would not accept.
    if (screen->root_depth != 24 && screen->root_depth != 32)
        return std::unexpected(failure(QStringLiteral("The X server's colour depth is not supported.")));

    // Work on a copy: on an early return m_shown still describes what is really on the screen.
    QHash<quint32, Shown> shown = m_shown;
    shown.insert(display, Shown{path, options});
    // Every display's picture is drawn again: the root is one picture across all of them.
    QImage root(screen->width_in_pixels, screen->height_in_pixels, QImage::Format_RGB32);
    // Black remains between monitors and on displays that have no remembered picture.
    root.fill(Qt::black);
    {
        // The inner scope ends the painter before the image's rows are read for the upload.
        QPainter painter(&root);
        for (const DesktopScreen& monitor : monitors) {
            const auto picture = shown.constFind(monitor.display);
            if (picture == shown.constEnd())
                continue;
            QImage image = readDesktopPicture(picture->path);
            if (image.isNull()) {
                // Only the requested display's picture is allowed to fail the call. Another
                // display's file may have been deleted since; that display is left black. Nothing
                // has been created on the server yet.
                if (monitor.display == display)
                    return std::unexpected(failure(QStringLiteral("The picture could not be read.")));
                continue;
            }
            drawDesktopPicture(painter, monitor.frame, image, picture->options);
        }
    }

    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, screen->root_depth, pixmap, screen->root, root.width(), root.height());
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap, 0, nullptr);
    // One request may carry at most the server's maximum length (in 4-byte units), so the rows go in bands.
    const quint64 limit = quint64(xcb_get_maximum_request_length(c)) * 4;
    const quint64 rowBytes = quint64(root.bytesPerLine());
    // The 64 bytes held back leave room for the request's own header. With a limit of 262140 bytes
    // and a width of 1920, a row takes 7680 bytes and a band 34 rows, so 1080 rows go in 31 full
    // bands and one of 26. At least one row is needed, or the loop would never advance.
    const int rowsPerBand = int(std::max<quint64>(1, (limit - 64) / rowBytes));
    for (int top = 0; top < root.height(); top += rowsPerBand) {
        const int rows = std::min(rowsPerBand, root.height() - top);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, quint16(root.width()), quint16(rows), 0,
                      qint16(top), 0, screen->root_depth, quint32(rowBytes * quint64(rows)), root.constScanLine(top));
    }
    // Freed so that the pixmap is all this connection leaves behind when its resources are
    // retained.
    xcb_free_gc(c, gc);

    const xcb_atom_t rootAtom = connection->internAtom("_XROOTPMAP_ID");
    const xcb_atom_t setrootAtom = connection->internAtom("ESETROOT_PMAP_ID");
    // Both properties must be read before they are overwritten, or the former pixmap could no
    // longer be found. It is released only if the two agree.
    const xcb_pixmap_t former = rootPixmap(c, screen->root, setrootAtom);
    const xcb_pixmap_t formerRoot = rootPixmap(c, screen->root, rootAtom);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, rootAtom, XCB_ATOM_PIXMAP, 32, 1, &pixmap);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, setrootAtom, XCB_ATOM_PIXMAP, 32, 1, &pixmap);
    const quint32 background = pixmap;
    xcb_change_window_attributes(c, screen->root, XCB_CW_BACK_PIXMAP, &background);
    // Changing the background doesn't repaint the window. Clearing does, and a width and height of
    // 0 reach to its far edges.
    xcb_clear_area(c, 0, screen->root, 0, 0, 0, 0);
    // The former picture's pixmap is the only resource of the connection that made it (ours, or
    // another setter's that follows the same convention): ending that client frees it.
    if (former != XCB_NONE && former == formerRoot)
        xcb_kill_client(c, former);
    // Normally the server frees a client's resources when it disconnects, which would leave the
    // properties naming a dead pixmap; this mode keeps them. Checking this last request waits for
    // the server, which has by then handled the earlier unchecked ones too.
    const xcb_void_cookie_t done = xcb_set_close_down_mode_checked(c, XCB_CLOSE_DOWN_RETAIN_PERMANENT);
    if (std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(xcb_request_check(c, done), &std::free);
        error || connection->hasError())
        return std::unexpected(failure(QStringLiteral("The X server did not take the picture.")));
    m_shown = std::move(shown);
    return {};
}

} // namespace talvorn::platform
