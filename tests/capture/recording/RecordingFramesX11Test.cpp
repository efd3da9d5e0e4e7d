/*
 * Checks on a live X server which pixels a frame source hands out, using windows of flat colour so
 * that one pixel tells which window it came from. Each test makes its windows through a Windows
 * object, builds a source with makeRecordingFramesX11, then changes position, cover or the
 * left-out list and reads the next grab. The order in which windows are made matters, since a new
 * window stacks above its earlier siblings. The tests share no windows or sources.
 */
#include "TALVORN/capture/recording/RecordingFrameSource.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <xcb/xcb.h>

namespace talvorn {
namespace {

// Plain windows of one colour, placed by us (override-redirect, so no window manager moves them).
class Windows {
public:
    explicit Windows(const QString& display)
    {
        m_connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
        m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    }
    ~Windows() { xcb_disconnect(m_connection); }
    bool ok() const { return !xcb_connection_has_error(m_connection); }

    xcb_window_t make(QRect at, QRgb colour)
    {
        const xcb_window_t window = xcb_generate_id(m_connection);
        // The values must follow the order of the mask bits, back pixel before override-redirect.
        // The mask drops the alpha that qRgb sets, so qRgb(220, 30, 30) goes from 0xffdc1e1e to
        // 0xdc1e1e.
        const uint32_t values[] = {colour & 0xffffff, 1};
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_screen->root, int16_t(at.x()), int16_t(at.y()),
                          uint16_t(at.width()), uint16_t(at.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, m_screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(m_connection, window);
        sync();
        return window;
    }
    void move(xcb_window_t window, QPoint to)
    {
        const uint32_t values[] = {uint32_t(to.x()), uint32_t(to.y())};
        xcb_configure_window(m_connection, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
        sync();
    }
    void destroy(xcb_window_t window)
    {
        xcb_destroy_window(m_connection, window);
        sync();
    }
    // A request with a reply forces a round trip: the server handles one connection's requests in
    // order, so once the reply is here the earlier ones have been handled too. The reply itself is
    // of no use and is only freed.
    void sync() { free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }

private:
    xcb_connection_t* m_connection = nullptr;
    // Points into the setup data that the connection owns, so it is valid only until the
    // disconnect.
    const xcb_screen_t* m_screen = nullptr;
};

// The next grab once the server has drawn what was just asked of it.
QImage grabSettled(RecordingFrameSource& source)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto frame = source.grab();
    // A fatal gtest check cannot stand in a function that returns a value, so a failed grab is
    // recorded here and the caller goes on with a null image.
    EXPECT_TRUE(frame) << (frame ? "" : frame.error().toStdString());
    return frame ? frame->image : QImage();
}

TEST(RecordingFramesX11Test, AWindowIsRecordedAloneWhereverItMovesUntilItCloses)
{
    TALVORN_REQUIRE_X_SERVER();
    const QString display = *testing::xDisplay();
    Windows windows(display);
    ASSERT_TRUE(windows.ok());
    const xcb_window_t recorded = windows.make(QRect(40, 40, 200, 150), qRgb(220, 30, 30));
    // The area is empty because the window id chooses what is recorded; the tests below do the
    // reverse, with an area and the id 0.
    auto source = makeRecordingFramesX11(display, RecordingFrameRequest{QRect(), recorded, {}, false, false});
    ASSERT_TRUE(source) << source.error().toStdString();
    EXPECT_EQ((*source)->size(), QSize(200, 150));
    // Another window over half of it, and the recorded one moved: its picture stays its own.
    const xcb_window_t cover = windows.make(QRect(140, 40, 200, 150), qRgb(30, 30, 220));
    // The cover starts at screen x 140, which is x 100 in the recorded window: pixel (150, 75)
    // lies beneath it and (10, 10) does not.
    QImage frame = grabSettled(**source);
    EXPECT_EQ(frame.pixel(150, 75), qRgb(220, 30, 30)) << "the covering window shows in the recording";
    EXPECT_EQ(frame.pixel(10, 10), qRgb(220, 30, 30));
    windows.move(recorded, QPoint(300, 260));
    frame = grabSettled(**source);
    EXPECT_EQ(frame.size(), QSize(200, 150));
    EXPECT_EQ(frame.pixel(190, 140), qRgb(220, 30, 30));
    windows.destroy(recorded);
    windows.destroy(cover);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Grabbed directly, because grabSettled would count the failure expected here as a failed
    // test.
    const auto gone = (*source)->grab();
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error(), QStringLiteral("The recorded window was closed."));
}

TEST(RecordingFramesX11Test, LeftOutWindowsAreComposedAwayAndTheRestIsUntouched)
{
    TALVORN_REQUIRE_X_SERVER();
    const QString display = *testing::xDisplay();
    Windows windows(display);
    ASSERT_TRUE(windows.ok());
    // Made from bottom to top: `hidden` lies on `under`, and `above` overlaps the right part of
    // `hidden`, from x 520 to 549.
    const xcb_window_t under = windows.make(QRect(400, 300, 200, 150), qRgb(30, 200, 30));
    const xcb_window_t hidden = windows.make(QRect(450, 330, 100, 60), qRgb(250, 250, 0));
    const xcb_window_t above = windows.make(QRect(520, 320, 60, 40), qRgb(30, 30, 220));
    const QRect area(380, 280, 260, 200);
    auto plain = makeRecordingFramesX11(display, RecordingFrameRequest{area, 0, {}, false, false});
    auto without = makeRecordingFramesX11(display, RecordingFrameRequest{area, 0, {hidden}, false, false});
    ASSERT_TRUE(plain && without);
    const QImage seen = grabSettled(**plain);
    const QImage composed = grabSettled(**without);
    // Frames count from the corner of the area, so screen points are shifted: (470, 350) becomes
    // (90, 70). The three points lie in `hidden` clear of `above`, in both of them, and in `under`
    // alone.
    const QPoint inHidden = QPoint(470, 350) - area.topLeft();
    const QPoint inAboveAndHidden = QPoint(530, 330) - area.topLeft();
    const QPoint elsewhere = QPoint(410, 430) - area.topLeft();
    EXPECT_EQ(seen.pixel(inHidden), qRgb(250, 250, 0));
    EXPECT_EQ(composed.pixel(inHidden), qRgb(30, 200, 30)) << "the window beneath shows where the left-out one was";
    EXPECT_EQ(composed.pixel(inAboveAndHidden), qRgb(30, 30, 220)) << "a window in front stays in front";
    EXPECT_EQ(composed.pixel(elsewhere), seen.pixel(elsewhere));
    for (const xcb_window_t w : {above, hidden, under})
        windows.destroy(w);
}

TEST(RecordingFramesX11Test, AWindowMadeAfterTheStartIsComposedAwayOnceTheListFollowingItNamesIt)
{
    TALVORN_REQUIRE_X_SERVER();
    const QString display = *testing::xDisplay();
    Windows windows(display);
    ASSERT_TRUE(windows.ok());
    const xcb_window_t under = windows.make(QRect(400, 300, 200, 150), qRgb(30, 200, 30));
    const QRect area(380, 280, 260, 200);
    auto following = std::make_shared<RecordingLeftOutWindows>();
    // The fixed list stays empty, so only the shared one can leave a window out. The test keeps
    // its own pointer to it and changes it while the source is in use.
    auto source = makeRecordingFramesX11(display, RecordingFrameRequest{area, 0, {}, false, false, following});
    ASSERT_TRUE(source) << source.error().toStdString();
    const QPoint inLater = QPoint(470, 350) - area.topLeft();
    EXPECT_EQ(grabSettled(**source).pixel(inLater), qRgb(30, 200, 30));
    const xcb_window_t later = windows.make(QRect(450, 330, 100, 60), qRgb(250, 250, 0));
    EXPECT_EQ(grabSettled(**source).pixel(inLater), qRgb(250, 250, 0)) << "not left out before the list names it";
    // The source is not rebuilt: the next grab has to take up the changed list.
    following->set({later});
    EXPECT_EQ(grabSettled(**source).pixel(inLater), qRgb(30, 200, 30)) << "the window beneath shows from the next frame";
    for (const xcb_window_t w : {later, under})
        windows.destroy(w);
}

} // namespace
} // namespace talvorn
