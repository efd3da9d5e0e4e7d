#include "platform/windows/WindowSystemXcb.h"
#include "platform/x11/XcbEventDispatcher.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <xcb/xcb.h>

namespace talvorn::platform {
namespace {

// Another X client with top-level windows that openbox manages, as a second application would.
class ClientWindows {
public:
    ClientWindows()
        : m_connection(xcb_connect(testing::xDisplay()->toLocal8Bit().constData(), nullptr))
        , m_screen(xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data) {}
    ~ClientWindows() {
        for (const xcb_window_t window : m_windows)
            xcb_destroy_window(m_connection, window);
        xcb_flush(m_connection);
        xcb_disconnect(m_connection);
    }

    xcb_atom_t atom(const char* name) const {
        auto* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    }

    // A mapped window with a title; `increments` sets WM_NORMAL_HINTS resize steps.
    xcb_window_t open(const QByteArray& title, QRect geometry, QSize increments = {}) {
        const xcb_window_t window = xcb_generate_id(m_connection);
        const uint32_t values[] = {m_screen->white_pixel};
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_screen->root, int16_t(geometry.x()),
                          int16_t(geometry.y()), uint16_t(geometry.width()), uint16_t(geometry.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, m_screen->root_visual, XCB_CW_BACK_PIXEL, values);
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"),
                            8, uint32_t(title.size()), title.constData());
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, 20,
                            "talvorntest\0Talvorn\0");
        // A user-specified position, so openbox places the window where it was asked.
        uint32_t hints[18] = {};
        hints[0] = 1 | 2; // USPosition | USSize
        if (increments.isValid()) {
            hints[0] |= 64 | 256; // PResizeInc | PBaseSize
            hints[9] = uint32_t(increments.width());
            hints[10] = uint32_t(increments.height());
        }
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS,
                            XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
        xcb_map_window(m_connection, window);
        xcb_flush(m_connection);
        m_windows.push_back(window);
        return window;
    }

    void maximize(xcb_window_t window) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom("_NET_WM_STATE");
        event.data.data32[0] = 1;
        event.data.data32[1] = atom("_NET_WM_STATE_MAXIMIZED_VERT");
        event.data.data32[2] = atom("_NET_WM_STATE_MAXIMIZED_HORZ");
        event.data.data32[3] = 1;
        xcb_send_event(m_connection, 0, m_screen->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(m_connection);
    }

    // The window takes part in WM_DELETE_WINDOW, as toolkit windows do.
    void takeCloseRequests(xcb_window_t window) {
        const xcb_atom_t remove = atom("WM_DELETE_WINDOW");
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, atom("WM_PROTOCOLS"), XCB_ATOM_ATOM, 32, 1,
                            &remove);
        xcb_flush(m_connection);
    }

    // Whether the window manager has asked this client to close `window` since the last call.
    bool askedToClose(xcb_window_t window) {
        const xcb_atom_t remove = atom("WM_DELETE_WINDOW");
        bool asked = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                asked = asked || (message->window == window && message->data.data32[0] == remove);
            }
            std::free(event);
        }
        return asked;
    }

private:
    xcb_connection_t* m_connection;
    xcb_screen_t* m_screen;
    std::vector<xcb_window_t> m_windows;
};

using talvorn::testing::waitUntil;

class WindowSystemX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        TALVORN_REQUIRE_X_SERVER();
        auto x = XcbEventDispatcher::open(*testing::xDisplay());
        ASSERT_TRUE(x.has_value());
        m_x = *x;
        m_system = std::make_unique<WindowSystemXcb>(m_x, nullptr);
        m_client = std::make_unique<ClientWindows>();
    }

    std::optional<WindowDescription> listed(quint32 id) const {
        const auto windows = m_system->visibleWindows();
        if (!windows)
            return std::nullopt;
        for (const WindowDescription& window : *windows) {
            if (window.id == id)
                return window;
        }
        return std::nullopt;
    }

    std::shared_ptr<XcbEventDispatcher> m_x;
    std::unique_ptr<WindowSystemXcb> m_system;
    std::unique_ptr<ClientWindows> m_client;
};

TEST_F(WindowSystemX11Test, ListsAnotherClientsWindowFrontFirstWithItsOwnerAndFrame) {
    const xcb_window_t back = m_client->open("Back window", QRect(100, 120, 300, 200));
    const xcb_window_t front = m_client->open("Front window", QRect(500, 300, 320, 240));
    ASSERT_TRUE(waitUntil([&] { return listed(front) && listed(back); }));
    ASSERT_TRUE(waitUntil([&] { return m_system->activeWindow() == front; }));

    const auto windows = m_system->visibleWindows();
    ASSERT_OK(windows);
    const auto frontAt = std::find_if(windows->begin(), windows->end(), [&](auto& w) { return w.id == front; });
    const auto backAt = std::find_if(windows->begin(), windows->end(), [&](auto& w) { return w.id == back; });
    EXPECT_LT(frontAt, backAt);
    EXPECT_EQ(frontAt->title, QStringLiteral("Front window"));
    // The X server names this test's process as the client's owner.
    EXPECT_EQ(frontAt->pid, qint64(::getpid()));
    EXPECT_EQ(frontAt->ownerName, QStringLiteral("Talvorn"));
    // The outer frame holds the client's size plus openbox's decorations.
    EXPECT_GE(frontAt->frame.width(), 320);
    EXPECT_GT(frontAt->frame.height(), 240);
    EXPECT_TRUE(frontAt->canMove);
    EXPECT_TRUE(frontAt->canResize);
}

TEST_F(WindowSystemX11Test, MovesAndResizesTheOuterFrameExactly) {
    const xcb_window_t id = m_client->open("Moved", QRect(50, 60, 300, 200));
    ASSERT_TRUE(waitUntil([&] { return listed(id).has_value(); }));

    const QRect target(400, 250, 640, 480);
    ASSERT_OK(m_system->moveResize(id, target.topLeft(), target.size()));
    EXPECT_TRUE(waitUntil([&] { return m_system->window(id) && m_system->window(id)->frame == target; }))
        << "frame now " << m_system->window(id)->frame.x() << "," << m_system->window(id)->frame.y() << " "
        << m_system->window(id)->frame.width() << "x" << m_system->window(id)->frame.height();

    // Position alone keeps the size.
    ASSERT_OK(m_system->moveResize(id, QPoint(10, 700), std::nullopt));
    EXPECT_TRUE(waitUntil([&] { return m_system->window(id)->frame == QRect(QPoint(10, 700), target.size()); }));
}

TEST_F(WindowSystemX11Test, TakesAMaximisedWindowOutOfMaximisedStateToPlaceIt) {
    const xcb_window_t id = m_client->open("Maximised", QRect(50, 60, 300, 200));
    ASSERT_TRUE(waitUntil([&] { return listed(id).has_value(); }));
    m_client->maximize(id);
    // Once the frame fills the usable area, the window manager has published its maximised (thinner)
    // decorations too; a size worked out with those lands a few pixels off.
    const QRect area = m_system->displays().front().workArea;
    ASSERT_TRUE(waitUntil([&] { return m_system->window(id)->maximized && m_system->window(id)->frame == area; }));

    const QRect target(200, 200, 500, 400);
    ASSERT_OK(m_system->moveResize(id, target.topLeft(), target.size()));
    EXPECT_TRUE(waitUntil([&] { return m_system->window(id)->frame == target; }))
        << "frame now " << m_system->window(id)->frame.x() << "," << m_system->window(id)->frame.y() << " "
        << m_system->window(id)->frame.width() << "x" << m_system->window(id)->frame.height();
    EXPECT_FALSE(m_system->window(id)->maximized);
}

TEST_F(WindowSystemX11Test, ReportsAClientsResizeIncrements) {
    const xcb_window_t id = m_client->open("Terminal", QRect(50, 60, 400, 300), QSize(7, 13));
    ASSERT_TRUE(waitUntil([&] { return listed(id).has_value(); }));
    EXPECT_EQ(listed(id)->resizeIncrement, QSize(7, 13));
}

TEST_F(WindowSystemX11Test, MinimisesAndActivatesAgain) {
    const xcb_window_t other = m_client->open("Other", QRect(600, 100, 200, 150));
    const xcb_window_t id = m_client->open("Minimised", QRect(100, 100, 200, 150));
    ASSERT_TRUE(waitUntil([&] { return listed(id) && listed(other); }));

    ASSERT_OK(m_system->minimize(id));
    ASSERT_TRUE(waitUntil([&] { return !listed(id).has_value(); }));
    EXPECT_TRUE(m_system->window(id)->minimized);

    ASSERT_OK(m_system->activate(id));
    EXPECT_TRUE(waitUntil([&] { return listed(id).has_value() && m_system->activeWindow() == id; }));

    ASSERT_OK(m_system->activate(other));
    EXPECT_TRUE(waitUntil([&] { return m_system->activeWindow() == other; }));
}

TEST_F(WindowSystemX11Test, CountsMinimisedWindowsAmongEveryClientWindow) {
    const xcb_window_t id = m_client->open("Still open", QRect(100, 100, 200, 150));
    ASSERT_TRUE(waitUntil([&] { return listed(id).has_value(); }));
    ASSERT_OK(m_system->minimize(id));
    ASSERT_TRUE(waitUntil([&] { return !listed(id).has_value(); }));

    const auto all = m_system->clientWindows();
    ASSERT_OK(all);
    const auto found = std::find_if(all->begin(), all->end(), [&](auto& w) { return w.id == id; });
    ASSERT_NE(found, all->end());
    EXPECT_TRUE(found->minimized);
    EXPECT_EQ(found->pid, qint64(::getpid()));
}

TEST_F(WindowSystemX11Test, AsksAWindowToCloseOnlyWhenItTakesCloseRequests) {
    const xcb_window_t polite = m_client->open("Polite", QRect(100, 100, 200, 150));
    const xcb_window_t plain = m_client->open("Plain", QRect(400, 100, 200, 150));
    m_client->takeCloseRequests(polite);
    ASSERT_TRUE(waitUntil([&] { return listed(polite) && listed(plain); }));

    ASSERT_OK(m_system->close(polite));
    EXPECT_TRUE(waitUntil([&] { return m_client->askedToClose(polite); }));
    EXPECT_TRUE(listed(polite).has_value()) << "the application decides; the window manager closes nothing itself";

    // Without the protocol the window manager would cut the client off: the request is refused.
    EXPECT_FALSE(m_system->close(plain).has_value());
    EXPECT_FALSE(m_system->close(0x7ffffff0).has_value());
    QThread::msleep(200);
    EXPECT_TRUE(listed(plain).has_value());
}

TEST_F(WindowSystemX11Test, AnswersAClosedWindowAsGone) {
    EXPECT_FALSE(m_system->window(0x7ffffff0).has_value());
    EXPECT_FALSE(m_system->moveResize(0x7ffffff0, QPoint(0, 0), std::nullopt).has_value());
    EXPECT_FALSE(m_system->activate(0x7ffffff0).has_value());
}

TEST_F(WindowSystemX11Test, DescribesTheScreenAsOneDisplayWithItsUsableArea) {
    const QList<DisplayArea> displays = m_system->displays();
    ASSERT_FALSE(displays.isEmpty());
    EXPECT_EQ(displays.first().frame, QRect(0, 0, 1920, 1080));
    EXPECT_TRUE(displays.first().frame.contains(displays.first().workArea));
    EXPECT_FALSE(displays.first().workArea.isEmpty());
}

TEST(WindowSystemXcbTest, RefusesEverythingWithOneSentenceWithoutAConnection) {
    const WindowSystemXcb system(nullptr, nullptr);
    EXPECT_FALSE(system.canManageWindows());
    EXPECT_FALSE(system.unsupportedReason().isEmpty());
    EXPECT_FALSE(system.visibleWindows().has_value());
    EXPECT_TRUE(system.displays().isEmpty());
}

} // namespace
} // namespace talvorn::platform
