#include "platform/capture/ScreenCaptureXcb.h"
#include "tests/support/TestSupport.h"

#include "tests/support/OwnXServer.h"

#include <QColor>
#include <atomic>
#include <chrono>
#include <thread>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/shape.h>
#include <xcb/xcb.h>

namespace talvorn::platform {
namespace {

// Plain windows of a client of the test's own, filled by the server with one colour.
class ColourWindows {
public:
    explicit ColourWindows(const QString& display) {
        const QByteArray name = display.toLocal8Bit();
        m_connection = xcb_connect(name.constData(), nullptr);
        m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    }
    ~ColourWindows() { xcb_disconnect(m_connection); }
    xcb_connection_t* connection() const { return m_connection; }
    // Fills all of `window` with `colour`, as a client drawing its content.
    void fill(xcb_window_t window, const QRect& rect, QRgb colour) {
        const xcb_gcontext_t gc = xcb_generate_id(m_connection);
        const uint32_t values[] = {colour & 0xFFFFFF};
        xcb_create_gc(m_connection, gc, window, XCB_GC_FOREGROUND, values);
        const xcb_rectangle_t area{int16_t(rect.x()), int16_t(rect.y()), uint16_t(rect.width()), uint16_t(rect.height())};
        xcb_poly_fill_rectangle(m_connection, window, gc, 1, &area);
        xcb_free_gc(m_connection, gc);
        xcb_flush(m_connection);
    }
    // The window will report its button presses (the wheel's notches among them).
    void listenToButtons(xcb_window_t window) {
        const uint32_t mask[] = {XCB_EVENT_MASK_BUTTON_PRESS};
        xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, mask);
        xcb_flush(m_connection);
    }

    // `overrideRedirect`: placed as it is, as our panels are without a window manager. `unpainted`: the
    // server paints nothing of it (no background), so what it uncovers stays until the client draws.
    xcb_window_t make(const QRect& frame, QRgb colour, const char* title, const char* type = nullptr,
                      bool overrideRedirect = false, bool unpainted = false) {
        const xcb_window_t window = xcb_generate_id(m_connection);
        const uint32_t values[] = {unpainted ? uint32_t(XCB_BACK_PIXMAP_NONE) : (colour & 0xFFFFFF),
                                   overrideRedirect ? 1u : 0u};
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_screen->root, static_cast<int16_t>(frame.x()),
                          static_cast<int16_t>(frame.y()), static_cast<uint16_t>(frame.width()),
                          static_cast<uint16_t>(frame.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          m_screen->root_visual,
                          (unpainted ? XCB_CW_BACK_PIXMAP : XCB_CW_BACK_PIXEL) | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            static_cast<uint32_t>(std::strlen(title)), title);
        if (type) {
            const xcb_atom_t types[] = {atom(type)};
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_WINDOW_TYPE"),
                                XCB_ATOM_ATOM, 32, 1, types);
        }
        xcb_map_window(m_connection, window);
        xcb_flush(m_connection);
        return window;
    }

private:
    xcb_atom_t atom(const char* name) {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(m_connection,
                                  xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
                                  nullptr),
            &std::free);
        return reply ? reply->atom : 0;
    }
    xcb_connection_t* m_connection = nullptr;
    xcb_screen_t* m_screen = nullptr;
};

std::optional<ScreenCapture::Window> offered(const ScreenCaptureXcb& capture, quint32 id) {
    const auto windows = capture.windows();
    if (!windows)
        return std::nullopt;
    for (const auto& window : *windows)
        if (window.id == id)
            return window;
    return std::nullopt;
}

TEST(ScreenCaptureXcbTest, AScreenShotHoldsTheWindowDrawnOnIt) {
    TALVORN_REQUIRE_X_SERVER();
    const QString display = *testing::xDisplay();
    ScreenCaptureXcb capture(display);
    ASSERT_TRUE(capture.canCapture());
    const auto displays = capture.displays();
    ASSERT_TRUE(testing::isOk(displays));
    ASSERT_FALSE(displays->isEmpty());

    ColourWindows client(display);
    const xcb_window_t orange = client.make(QRect(300, 200, 240, 160), qRgb(255, 128, 0), "Orange");
    std::optional<ScreenCapture::Window> window;
    ASSERT_TRUE(testing::waitUntil([&] { return (window = offered(capture, orange)).has_value(); }, 10000));
    EXPECT_EQ(window->title, QStringLiteral("Orange"));

    // The server paints the background once the window is shown; wait for the pixels, not a time.
    const QPoint centre = window->frame.center();
    std::expected<QImage, PlatformError> area = std::unexpected(PlatformError{});
    ASSERT_TRUE(testing::waitUntil([&] {
        area = capture.grabArea(QRect(centre - QPoint(10, 10), QSize(20, 20)), false);
        return area && area->pixelColor(10, 10) == QColor(255, 128, 0);
    }, 10000));
    EXPECT_EQ(area->size(), QSize(20, 20));
    EXPECT_EQ(area->pixelColor(0, 0), QColor(255, 128, 0));
    EXPECT_EQ(area->pixelColor(19, 19), QColor(255, 128, 0));

    const auto shot = capture.grabWindow(orange, false);
    ASSERT_TRUE(testing::isOk(shot));
    EXPECT_EQ(shot->size(), window->frame.size());
    EXPECT_EQ(shot->pixelColor(shot->width() / 2, shot->height() / 2), QColor(255, 128, 0));

    // A whole screen is the display's size; an area past the screen's edge is cut to it.
    const auto whole = capture.grabArea(displays->first().frame, true);
    ASSERT_TRUE(testing::isOk(whole));
    EXPECT_EQ(whole->size(), displays->first().frame.size());
}

TEST(ScreenCaptureXcbTest, ScrollingDownTurnsTheWheelOverTheWindowAtThePoint) {
    TALVORN_REQUIRE_X_SERVER();
    const QString display = *testing::xDisplay();
    ScreenCaptureXcb capture(display);
    ColourWindows client(display);
    const xcb_window_t page = client.make(QRect(200, 150, 300, 300), qRgb(40, 90, 200), "Page");
    client.listenToButtons(page);
    std::optional<ScreenCapture::Window> window;
    ASSERT_TRUE(testing::waitUntil([&] { return (window = offered(capture, page)).has_value(); }, 10000));
    const std::optional<QPoint> pointer = capture.pointer();

    ASSERT_OK(capture.scrollDown(window->frame.center(), 3));
    int notches = 0;
    ASSERT_TRUE(testing::waitUntil([&] {
        while (xcb_generic_event_t* event = xcb_poll_for_event(client.connection())) {
            if ((event->response_type & 0x7f) == XCB_BUTTON_PRESS
                && reinterpret_cast<xcb_button_press_event_t*>(event)->detail == 5)
                ++notches;
            std::free(event);
        }
        return notches >= 3;
    }, 10000));
    EXPECT_EQ(notches, 3);
    // The pointer is where the user left it.
    EXPECT_EQ(capture.pointer(), pointer);
}

TEST(ScreenCaptureXcbTest, DocksAndTinyWindowsAreNotOffered) {
    TALVORN_REQUIRE_X_SERVER();
    const QString display = *testing::xDisplay();
    ScreenCaptureXcb capture(display);
    ColourWindows client(display);
    const xcb_window_t dock = client.make(QRect(0, 0, 400, 30), qRgb(0, 0, 0), "Dock", "_NET_WM_WINDOW_TYPE_DOCK");
    const xcb_window_t tiny = client.make(QRect(600, 600, 8, 8), qRgb(0, 0, 0), "Tiny");
    const xcb_window_t normal = client.make(QRect(700, 300, 200, 120), qRgb(0, 90, 200), "Normal");
    ASSERT_TRUE(testing::waitUntil([&] { return offered(capture, normal).has_value(); }, 10000));
    EXPECT_FALSE(offered(capture, dock));
    EXPECT_FALSE(offered(capture, tiny));
    EXPECT_FALSE(capture.grabWindow(0x7FFFFFF, false));
}

// A panel of ours over the bare root (no desktop window, as under openbox or i3), and one partly under
// a window above it (another program's always-on-top window, the island): no other client draws where
// either was, so the shot need not wait for any drawing there. Under a long limit the wait ends long
// before it.
TEST(ScreenCaptureXcbTest, APanelWithNothingToRedrawBeneathItIsOffScreenOnceItIsUnmapped) {
    for (const bool coveredInPart : {false, true}) {
        SCOPED_TRACE(coveredInPart ? "a window above covers part of the panel" : "the bare root lies beneath");
        testing::OwnXServer server(QStringLiteral("800x600x24"));
        if (server.display().isEmpty())
            GTEST_SKIP() << "Xvfb is not installed.";
        ScreenCaptureXcb capture(server.display());
        ColourWindows client(server.display());
        const xcb_window_t panel = client.make(QRect(500, 400, 260, 150), qRgb(250, 250, 250), "Card", nullptr, true);
        if (coveredInPart)
            (void)client.make(QRect(700, 500, 100, 100), qRgb(200, 30, 30), "Above", nullptr, true);
        ASSERT_TRUE(testing::waitUntil([&] {
            const auto area = capture.grabArea(QRect(600, 450, 4, 4), false);
            return area && area->pixelColor(1, 1) == QColor(250, 250, 250);
        }, 10000));
        const std::shared_ptr<OffScreenWatch> watch = capture.watchOffScreen({panel});
        ASSERT_TRUE(watch);
        xcb_unmap_window(client.connection(), panel);
        xcb_flush(client.connection());
        const auto started = std::chrono::steady_clock::now();
        EXPECT_TRUE(watch->wait(std::chrono::seconds(30)));
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10))
            << "the shot waited for drawing that no client will do";
        const auto shot = capture.grabArea(QRect(600, 450, 4, 4), false);
        ASSERT_TRUE(testing::isOk(shot));
        EXPECT_NE(shot->pixelColor(1, 1), QColor(250, 250, 250)) << "the panel is still in the picture";
    }
}

// Over another client's window the wait lasts until that window has drawn its uncovered part: a window
// the server does not paint still shows the panel there until its client draws.
TEST(ScreenCaptureXcbTest, APanelOverAnotherWindowIsOffScreenOnceThatWindowHasDrawn) {
    testing::OwnXServer server(QStringLiteral("800x600x24"));
    if (server.display().isEmpty())
        GTEST_SKIP() << "Xvfb is not installed.";
    ScreenCaptureXcb capture(server.display());
    ColourWindows client(server.display());
    const xcb_window_t below = client.make(QRect(100, 100, 600, 400), qRgb(0, 0, 0), "Page", nullptr, true, true);
    client.fill(below, QRect(0, 0, 600, 400), qRgb(20, 120, 40));
    const xcb_window_t panel = client.make(QRect(500, 400, 260, 150), qRgb(250, 250, 250), "Card", nullptr, true);
    ASSERT_TRUE(testing::waitUntil([&] {
        const auto area = capture.grabArea(QRect(600, 450, 4, 4), false);
        return area && area->pixelColor(1, 1) == QColor(250, 250, 250);
    }, 10000));
    const std::shared_ptr<OffScreenWatch> watch = capture.watchOffScreen({panel});
    ASSERT_TRUE(watch);
    xcb_unmap_window(client.connection(), panel);
    xcb_flush(client.connection());
    std::atomic<bool> drawn = false;
    std::atomic<bool> answeredBeforeDrawing = false;
    std::thread waiting([&] {
        (void)watch->wait(std::chrono::seconds(30));
        answeredBeforeDrawing = !drawn;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    drawn = true;
    // The window repaints what the panel left, as a client does on its Expose.
    client.fill(below, QRect(400, 300, 200, 100), qRgb(20, 120, 40));
    waiting.join();
    EXPECT_FALSE(answeredBeforeDrawing) << "the shot would have held the panel's picture";
}

// A rounded panel over another program's window: its corners never covered the window, so they are
// not waited for once the window has drawn what the panel did cover.
TEST(ScreenCaptureXcbTest, ARoundedPanelsCornersAreNotWaitedFor) {
    testing::OwnXServer server(QStringLiteral("800x600x24"));
    if (server.display().isEmpty())
        GTEST_SKIP() << "Xvfb is not installed.";
    ScreenCaptureXcb capture(server.display());
    ColourWindows client(server.display());
    const xcb_window_t below = client.make(QRect(100, 100, 700, 500), qRgb(0, 0, 0), "Page", nullptr, true, true);
    client.fill(below, QRect(0, 0, 700, 500), qRgb(20, 120, 40));
    const xcb_window_t panel = client.make(QRect(300, 300, 260, 150), qRgb(250, 250, 250), "Card", nullptr, true);
    // The corners cut off as a rounded panel's mask cuts them.
    const xcb_rectangle_t body[] = {{8, 0, 244, 150}, {0, 8, 260, 134}};
    xcb_shape_rectangles(client.connection(), XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED,
                         panel, 0, 0, 2, body);
    xcb_flush(client.connection());
    ASSERT_TRUE(testing::waitUntil([&] {
        const auto area = capture.grabArea(QRect(400, 350, 4, 4), false);
        return area && area->pixelColor(1, 1) == QColor(250, 250, 250);
    }, 10000));
    const std::shared_ptr<OffScreenWatch> watch = capture.watchOffScreen({panel});
    ASSERT_TRUE(watch);
    xcb_unmap_window(client.connection(), panel);
    // The window draws exactly what the panel's body covered, as its Expose asks.
    for (const xcb_rectangle_t& part : body)
        client.fill(below, QRect(200 + part.x, 200 + part.y, part.width, part.height), qRgb(20, 120, 40));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(watch->wait(std::chrono::seconds(30)));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10))
        << "the shot waited for the corners, which nothing draws again";
}

} // namespace
} // namespace talvorn::platform
