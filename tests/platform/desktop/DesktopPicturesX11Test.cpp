/*
 * Sets root window pictures on a live X server and checks them from a second connection, as
 * another client would see them. The test writes small PNGs to a temporary folder, hands them to
 * the backend, then follows the root property to the pixmap and reads single pixels back. Counting
 * pixmaps across the server's clients shows whether repeated sets leak. TearDown undoes what the
 * backend leaves behind, since later tests may meet the same server.
 */
#include "platform/desktop/DesktopPicturesX11.h"

#include "tests/support/TestSupport.h"

#include <QImage>
#include <QTemporaryDir>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/res.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

namespace {

using talvorn::platform::DesktopPictureOptions;
using talvorn::platform::DesktopPicturesX11;

// xcb allocates replies with malloc and leaves them to the caller, so they go back through free,
// not delete; unique_ptr skips the call for null.
struct Free {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, Free>;

class DesktopPicturesX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        TALVORN_REQUIRE_X_SERVER();
        m_c = xcb_connect(nullptr, nullptr);
        ASSERT_FALSE(xcb_connection_has_error(m_c));
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
    }
    void TearDown() override {
        // A skip in SetUp can come before the connection is made, and TearDown runs all the same.
        if (!m_c)
            return;
        // The picture outlives its setter by design (its client's resources are kept after it leaves):
        // the kept client is ended here, so the tests after this one find a server without it.
        if (const xcb_pixmap_t kept = rootPixmap(); kept != XCB_NONE) {
            xcb_kill_client(m_c, kept);
            // Both properties would otherwise go on naming a pixmap that died with its client.
            for (const char* name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"}) {
                const Reply<xcb_intern_atom_reply_t> atom(
                    xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 1, uint16_t(std::strlen(name)), name), nullptr));
                if (atom && atom->atom != XCB_ATOM_NONE)
                    xcb_delete_property(m_c, m_root, atom->atom);
            }
            // The kill and the deletes are queued without a reply. Waiting for this unrelated
            // answer proves the server has worked through them before the connection closes.
            const Reply<xcb_get_input_focus_reply_t> synced(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
        }
        xcb_disconnect(m_c);
    }

    QString picture(const QString& name, QColor color) {
        QImage image(64, 40, QImage::Format_RGB32);
        image.fill(color);
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    xcb_pixmap_t rootPixmap() {
        const Reply<xcb_intern_atom_reply_t> atom(
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 1, 13, "_XROOTPMAP_ID"), nullptr));
        if (!atom || atom->atom == XCB_ATOM_NONE)
            return XCB_NONE;
        // The length is counted in 32-bit units, so 1 asks for the four bytes of one id. A
        // property of another type comes back with no value and ends in XCB_NONE.
        const Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(m_c, xcb_get_property(m_c, 0, m_root, atom->atom, XCB_ATOM_PIXMAP, 0, 1), nullptr));
        if (!reply || xcb_get_property_value_length(reply.get()) < 4)
            return XCB_NONE;
        return *static_cast<const xcb_pixmap_t*>(xcb_get_property_value(reply.get()));
    }

    // The colour of one pixel of a drawable.
    QColor pixel(xcb_drawable_t drawable, int x, int y) {
        const Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(
            m_c, xcb_get_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, qint16(x), qint16(y), 1, 1, ~0u), nullptr));
        if (!image || xcb_get_image_data_length(image.get()) < 4)
            return {};
        // Red sits in bits 16 to 23: 0x00FF0000 gives (255, 0, 0). The top byte is dropped.
        const quint32 value = *reinterpret_cast<const quint32*>(xcb_get_image_data(image.get()));
        return QColor((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
    }

    // Every pixmap every client holds on the server.
    qint64 serverPixmaps() {
        const Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, 6, "PIXMAP"), nullptr));
        const Reply<xcb_res_query_clients_reply_t> clients(xcb_res_query_clients_reply(m_c, xcb_res_query_clients(m_c), nullptr));
        if (!atom || !clients)
            return -1;
        qint64 total = 0;
        for (auto it = xcb_res_query_clients_clients_iterator(clients.get()); it.rem > 0; xcb_res_client_next(&it)) {
            const Reply<xcb_res_query_client_resources_reply_t> resources(xcb_res_query_client_resources_reply(
                m_c, xcb_res_query_client_resources(m_c, it.data->resource_base), nullptr));
            // A client may leave between the two queries; it then has no reply and holds nothing
            // to count.
            if (!resources)
                continue;
            for (auto type = xcb_res_query_client_resources_types_iterator(resources.get()); type.rem > 0;
                 xcb_res_type_next(&type))
                if (type.data->resource_type == atom->atom)
                    total += type.data->count;
        }
        return total;
    }

    QTemporaryDir m_dir;
    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_root = XCB_NONE;
};

TEST_F(DesktopPicturesX11Test, theRootShowsThePictureAndRepeatedSetsFreeTheFormerPixmap) {
    DesktopPicturesX11 desktop;
    const auto screens = desktop.screens();
    ASSERT_FALSE(screens.isEmpty()) << "RandR lists the server's monitor";
    const auto& screen = screens.first();
    const QPoint middle = screen.frame.center();

    ASSERT_OK(desktop.setPicture(screen.display, picture(QStringLiteral("red.png"), Qt::red), {}));
    const xcb_pixmap_t first = rootPixmap();
    ASSERT_NE(first, xcb_pixmap_t(XCB_NONE)) << "_XROOTPMAP_ID names the picture";
    EXPECT_EQ(pixel(first, middle.x(), middle.y()), QColor(Qt::red));
    EXPECT_EQ(pixel(m_root, middle.x(), middle.y()), QColor(Qt::red)) << "the root window shows it";
    EXPECT_EQ(desktop.currentPicture(screen.display), m_dir.filePath(QStringLiteral("red.png")));
    // The baseline is taken with one picture already set, so a replacement that frees its
    // predecessor leaves the total unchanged.
    const qint64 pixmaps = serverPixmaps();

    const QString blue = picture(QStringLiteral("blue \"$x\".png"), Qt::blue);
    for (int round = 0; round < 3; ++round)
        ASSERT_OK(desktop.setPicture(screen.display, blue, {DesktopPictureOptions::Scaling::none, false, QColor(Qt::green)}));
    EXPECT_NE(rootPixmap(), first);
    EXPECT_EQ(pixel(m_root, middle.x(), middle.y()), QColor(Qt::blue));
    // The picture is 64 by 40: centred on a 1920 by 1080 screen it covers x from about 928 to 991,
    // far from this corner.
    EXPECT_EQ(pixel(m_root, screen.frame.left() + 1, screen.frame.top() + 1), QColor(Qt::green))
        << "a centred picture has the colour around it";
    // Without this check two failed counts would compare equal, -1 with -1, and pass.
    ASSERT_GE(pixmaps, 0) << "the server answers for its resources";
    EXPECT_EQ(serverPixmaps(), pixmaps) << "each set frees the one before";

    EXPECT_FALSE(desktop.setPicture(screen.display, m_dir.filePath(QStringLiteral("none.png")), {}).has_value())
        << "a picture that can't be read is refused";
}

} // namespace
