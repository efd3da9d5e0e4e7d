#include "TALVORN/capture/shooter/CaptureShooter.h"
#include "platform/capture/ScreenCaptureXcb.h"
#include "tests/support/OwnXServer.h"
#include "tests/support/TestSupport.h"

#include <QColor>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>
#include <xcb/xcb.h>

namespace talvorn {
namespace {

// A server of the test's own at 1440 × 900 with a compositing manager and no window manager, so that
// windows stay where they are put and starting a compositor touches no other test's display.
class PrivateScreen {
public:
    PrivateScreen() {
        if (QStandardPaths::findExecutable(QStringLiteral("xcompmgr")).isEmpty())
            return;
        // The server picks its own free number (-displayfd): two runs on one machine that each picked
        // the first free number they saw met on one display, and one's compositor found the other's.
        m_display = m_server.display();
        if (m_display.isEmpty())
            return;
        // Windows mapped before the compositing manager redirects them keep, in their own pictures, what
        // covered them on screen: the test's windows come only once it owns the screen's selection.
        if (!start(QStringLiteral("xcompmgr"), {})
            || !testing::waitUntil([this] { return compositorOwnsTheScreen(); }, 10000)) {
            m_display.clear();
            return;
        }
        m_ready = true;
    }
    bool compositorOwnsTheScreen() const {
        xcb_connection_t* c = xcb_connect(m_display.toLocal8Bit().constData(), nullptr);
        bool owned = false;
        if (!xcb_connection_has_error(c)) {
            std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
                xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 13, "_NET_WM_CM_S0"), nullptr), &std::free);
            if (atom) {
                std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
                    xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr), &std::free);
                owned = owner && owner->owner != XCB_WINDOW_NONE;
            }
        }
        xcb_disconnect(c);
        return owned;
    }
    ~PrivateScreen() {
        for (auto it = m_processes.rbegin(); it != m_processes.rend(); ++it) {
            (*it)->terminate();
            (*it)->waitForFinished(5000);
        }
    }
    bool ready() const { return m_ready; }
    QString display() const { return m_display; }

private:
    bool start(const QString& program, const QStringList& arguments) {
        auto process = std::make_unique<QProcess>();
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_display);
        process->setProcessEnvironment(environment);
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
        process->start(program, arguments);
        const bool started = process->waitForStarted(5000);
        m_processes.push_back(std::move(process));
        return started;
    }
    testing::OwnXServer m_server{QStringLiteral("1440x900x24")};
    QString m_display;
    bool m_ready = false;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

// Windows of a client of the test's own, each filled by the server with one colour.
class Painter {
public:
    explicit Painter(const QString& display) {
        m_connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
        m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    }
    ~Painter() { xcb_disconnect(m_connection); }

    xcb_window_t make(const QRect& frame, QRgb colour, const char* title) {
        const xcb_window_t window = xcb_generate_id(m_connection);
        const uint32_t values[] = {colour & 0xFFFFFF};
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_screen->root, int16_t(frame.x()),
                          int16_t(frame.y()), uint16_t(frame.width()), uint16_t(frame.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, m_screen->root_visual, XCB_CW_BACK_PIXEL, values);
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            uint32_t(std::strlen(title)), title);
        xcb_map_window(m_connection, window);
        xcb_flush(m_connection);
        return window;
    }
    // Asks the window manager, as a pager would, to iconify the window or move it to another desktop.
    void ask(xcb_window_t window, const char* message, uint32_t first, uint32_t second = 0) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom(message);
        event.data.data32[0] = first;
        event.data.data32[1] = second;
        event.data.data32[3] = 2;
        xcb_send_event(m_connection, 0, m_screen->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(m_connection);
    }
    xcb_atom_t atom(const char* name) {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name),
                                  nullptr),
            &std::free);
        return reply ? reply->atom : 0;
    }

private:
    xcb_connection_t* m_connection = nullptr;
    xcb_screen_t* m_screen = nullptr;
};

bool isOffered(const platform::ScreenCaptureXcb& capture, quint32 id) {
    const auto windows = capture.windows();
    return windows && std::any_of(windows->cbegin(), windows->cend(), [id](const auto& w) { return w.id == id; });
}

TEST(CaptureShooterX11Test, ACoveredWindowComesOutAloneUnderACompositingManager) {
    PrivateScreen server;
    if (!server.ready())
        TALVORN_SKIP_UNLESS_REQUIRED("Xvfb and xcompmgr are needed (scripts/install-deps installs them).");
    platform::ScreenCaptureXcb capture(server.display());
    CaptureShooter shooter(capture);
    const auto displays = capture.displays();
    ASSERT_TRUE(testing::isOk(displays));
    ASSERT_FALSE(displays->isEmpty());
    const quint32 display = displays->first().id;

    // Red is drawn over the middle of blue.
    Painter painter(server.display());
    const QRect blueFrame(200, 100, 300, 200);
    const xcb_window_t blue = painter.make(blueFrame, qRgb(0, 0, 255), "Blue");
    painter.make(QRect(blueFrame.center() - QPoint(50, 50), QSize(100, 100)), qRgb(255, 0, 0), "Red");
    std::expected<QImage, ScreenshotError> screen = std::unexpected(ScreenshotError{});
    ASSERT_TRUE(testing::waitUntil([&] {
        screen = shooter.captureNow(CaptureSelection::area(QRect(blueFrame.center(), QSize(2, 2)), display), false);
        return screen && screen->pixelColor(0, 0) == QColor(255, 0, 0);
    }, 10000)) << "red never showed over the middle of blue";

    // Under the compositing manager the covered window is taken from its own picture: all blue, no red.
    // (The shooter offers only windows a window manager lists; the facility takes any top-level one.)
    std::expected<QImage, platform::PlatformError> window = std::unexpected(platform::PlatformError{});
    ASSERT_TRUE(testing::waitUntil([&] {
        window = capture.grabWindow(blue, false);
        return window && window->size() == blueFrame.size()
            && window->pixelColor(blueFrame.center() - blueFrame.topLeft()) == QColor(0, 0, 255);
    }, 10000)) << (window ? "the red window shows through" : window.error().message.toStdString());
    const QImage& blueShot = *window;
    int redPixels = 0;
    for (int y = 0; y < blueShot.height(); ++y)
        for (int x = 0; x < blueShot.width(); ++x)
            redPixels += blueShot.pixelColor(x, y) == QColor(255, 0, 0);
    EXPECT_EQ(redPixels, 0);
}

TEST(CaptureShooterX11Test, HiddenAndOtherDesktopWindowsAreNotOffered) {
    // The shared server's window manager (`make test` starts openbox) hides and moves them.
    TALVORN_REQUIRE_X_SERVER();
    const QString display = *testing::xDisplay();
    platform::ScreenCaptureXcb capture(display);
    Painter painter(display);
    const xcb_window_t shown = painter.make(QRect(100, 100, 200, 150), qRgb(0, 0, 255), "Shown");
    const xcb_window_t hidden = painter.make(QRect(200, 200, 200, 150), qRgb(0, 200, 0), "Hidden");
    const xcb_window_t away = painter.make(QRect(300, 300, 200, 150), qRgb(255, 0, 0), "Away");
    ASSERT_TRUE(testing::waitUntil([&] { return isOffered(capture, shown) && isOffered(capture, hidden)
                                                && isOffered(capture, away); }, 10000));

    // Iconified through the window manager, and sent to the second of openbox's desktops.
    painter.ask(hidden, "WM_CHANGE_STATE", 3);
    painter.ask(away, "_NET_WM_DESKTOP", 1);
    EXPECT_TRUE(testing::waitUntil([&] { return !isOffered(capture, hidden) && !isOffered(capture, away); }, 10000));
    EXPECT_TRUE(isOffered(capture, shown));
}

} // namespace
} // namespace talvorn
