#include "platform/apps/WindowPropertyReaderXcb.h"

#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

using talvorn::platform::WindowPropertyReaderXcb;

namespace {

struct Disconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

xcb_atom_t atom(xcb_connection_t* connection, const char* name, bool onlyIfExists = false) {
    auto* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, onlyIfExists, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return value;
}

void setProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                 uint8_t format, const void* data, uint32_t count) {
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, type, format, count, data);
}

void setText(xcb_connection_t* connection, xcb_window_t window, const char* name, xcb_atom_t type,
             const QByteArray& value) {
    setProperty(connection, window, atom(connection, name), type, 8, value.constData(),
                uint32_t(value.size()));
}

TEST(WindowPropertyReaderX11Test, ReadsWhatAClientPublishedOnItsWindow) {
    TALVORN_REQUIRE_X_SERVER();
    // The client that owns the window, and the connection the reader is handed, as the session's
    // shared one would be.
    const Connection client(xcb_connect(nullptr, nullptr));
    const Connection shared(xcb_connect(nullptr, nullptr));
    ASSERT_EQ(xcb_connection_has_error(client.get()), 0);
    ASSERT_EQ(xcb_connection_has_error(shared.get()), 0);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(client.get())).data;
    const xcb_window_t window = xcb_generate_id(client.get());
    xcb_create_window(client.get(), XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 10, 10, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);

    const xcb_atom_t utf8 = atom(client.get(), "UTF8_STRING");
    // Some toolkits count the terminating NUL into the value.
    setText(client.get(), window, "_GTK_APPLICATION_ID", utf8, QByteArray("org.gnome.Nautilus\0", 19));
    setText(client.get(), window, "_KDE_NET_WM_DESKTOP_FILE", utf8, QString("org.kde.überapp").toUtf8());
    setText(client.get(), window, "TALVORN_TEST_LATIN1", XCB_ATOM_STRING, QByteArray("caf\xe9"));
    setText(client.get(), window, "WM_CLASS", XCB_ATOM_STRING, QByteArray("gimp\0Gimp-2.10\0", 16));
    const uint32_t number = 5;
    setProperty(client.get(), window, atom(client.get(), "TALVORN_TEST_NUMBER"), XCB_ATOM_CARDINAL, 32,
                &number, 1);
    // A sandboxed client counts its pid in its own namespace: the claim is not what the reader answers.
    const uint32_t claimedPid = 1;
    setProperty(client.get(), window, atom(client.get(), "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, &claimedPid,
                1);
    xcb_flush(client.get());
    free(xcb_get_input_focus_reply(client.get(), xcb_get_input_focus(client.get()), nullptr));

    const WindowPropertyReaderXcb reader(shared.get());
    EXPECT_EQ(reader.stringProperty(window, "_GTK_APPLICATION_ID"), "org.gnome.Nautilus");
    EXPECT_EQ(reader.stringProperty(window, "_KDE_NET_WM_DESKTOP_FILE"), QString("org.kde.überapp"));
    EXPECT_EQ(reader.stringProperty(window, "TALVORN_TEST_LATIN1"), QString("café"));
    EXPECT_EQ(reader.stringProperty(window, "TALVORN_TEST_NUMBER"), std::nullopt);
    EXPECT_EQ(reader.stringProperty(window, "WM_NAME"), std::nullopt);
    // Asking for a property nobody ever named does not create its atom.
    EXPECT_EQ(reader.stringProperty(window, "TALVORN_TEST_NEVER_MADE"), std::nullopt);
    EXPECT_EQ(atom(shared.get(), "TALVORN_TEST_NEVER_MADE", true), xcb_atom_t(XCB_ATOM_NONE));

    const auto windowClass = reader.wmClass(window);
    ASSERT_TRUE(windowClass);
    EXPECT_EQ(windowClass->instance, "gimp");
    EXPECT_EQ(windowClass->className, "Gimp-2.10");
    EXPECT_EQ(reader.pid(window), qint64(::getpid()));

    xcb_destroy_window(client.get(), window);
    free(xcb_get_input_focus_reply(client.get(), xcb_get_input_focus(client.get()), nullptr));
    EXPECT_EQ(reader.stringProperty(window, "_GTK_APPLICATION_ID"), std::nullopt);
    EXPECT_EQ(reader.wmClass(window), std::nullopt);
    EXPECT_EQ(reader.pid(window), std::nullopt);

    // The server's local connections: both of this process's are among them, each by the client end
    // this process holds, and the server names this process for both.
    const auto connections = reader.clientConnections();
    ASSERT_TRUE(connections) << "X-Resource and the kernel's socket table answer on this machine";
    EXPECT_GE(connections->processes.count(qint64(::getpid())), 2);
    for (xcb_connection_t* own : {client.get(), shared.get()}) {
        struct stat end {};
        ASSERT_EQ(::fstat(xcb_get_file_descriptor(own), &end), 0);
        EXPECT_TRUE(connections->clientEnds.contains(quint64(end.st_ino)));
    }
    EXPECT_GE(connections->clientEnds.size(), 2);

    // A connection every process let go of leaves the kernel's table at once, whatever the server
    // still lists; one still held stays.
    xcb_connection_t* closing = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(closing), 0);
    struct stat closingEnd {}, ownEnd {};
    ASSERT_EQ(::fstat(xcb_get_file_descriptor(closing), &closingEnd), 0);
    ASSERT_EQ(::fstat(xcb_get_file_descriptor(client.get()), &ownEnd), 0);
    const QSet<quint64> ends{quint64(closingEnd.st_ino), quint64(ownEnd.st_ino)};
    EXPECT_EQ(reader.openEnds(ends), ends);
    xcb_disconnect(closing);
    EXPECT_EQ(reader.openEnds(ends), QSet<quint64>{quint64(ownEnd.st_ino)});
}

} // namespace
