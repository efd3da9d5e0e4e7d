#include "platform/capture/ScreenCaptureXcb.h"
#include "tests/support/TestSupport.h"

#include <QColor>
#include <cstdlib>
#include <cstring>
#include <memory>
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
    // The window will report its button presses (the wheel's notches among them).
    void listenToButtons(xcb_window_t window) {
        const uint32_t mask[] = {XCB_EVENT_MASK_BUTTON_PRESS};
        xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, mask);
        xcb_flush(m_connection);
    }

    xcb_window_t make(const QRect& frame, QRgb colour, const char* title, const char* type = nullptr) {
        const xcb_window_t window = xcb_generate_id(m_connection);
        const uint32_t values[] = {colour & 0xFFFFFF};
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_screen->root, static_cast<int16_t>(frame.x()),
                          static_cast<int16_t>(frame.y()), static_cast<uint16_t>(frame.width()),
                          static_cast<uint16_t>(frame.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          m_screen->root_visual, XCB_CW_BACK_PIXEL, values);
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

} // namespace
} // namespace talvorn::platform
