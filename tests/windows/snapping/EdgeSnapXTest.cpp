#include "TALVORN/windows/snapping/EdgeSnapService.h"
#include "platform/input/GlobalInputXcb.h"
#include "platform/windows/WindowSystemXcb.h"
#include "platform/x11/XcbEventDispatcher.h"
#include "tests/support/OtherXClient.h"
#include "tests/support/TestSupport.h"

#include <QTest>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

using namespace talvorn;

namespace {

// A top-level window of another X client, placed where it asks, that openbox decorates and moves.
class DraggedWindow {
public:
    explicit DraggedWindow(QRect geometry)
        : m_connection(xcb_connect(talvorn::testing::xDisplay()->toLocal8Bit().constData(), nullptr)) {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        const uint32_t values[] = {screen->white_pixel};
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, int16_t(geometry.x()),
                          int16_t(geometry.y()), uint16_t(geometry.width()), uint16_t(geometry.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
        uint32_t hints[18] = {};
        hints[0] = 1 | 2;
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_NORMAL_HINTS,
                            XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
        xcb_map_window(m_connection, m_window);
        xcb_flush(m_connection);
    }
    ~DraggedWindow() {
        xcb_destroy_window(m_connection, m_window);
        xcb_flush(m_connection);
        xcb_disconnect(m_connection);
    }
    quint32 id() const { return m_window; }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_window;
};

void fake(talvorn::testing::OtherXClient& client, quint8 type, quint8 detail, QPointF at = {}) {
    xcb_test_fake_input(client.connection(), type, detail, XCB_CURRENT_TIME, XCB_NONE, qint16(at.x()),
                        qint16(at.y()), 0);
    client.sync();
    QTest::qWait(40);
}

// The shared X connection's window system and input, as the application has them, under openbox.
class EdgeSnapXTest : public ::testing::Test {
protected:
    void SetUp() override {
        TALVORN_REQUIRE_X_SERVER();
        auto x = platform::XcbEventDispatcher::open(*talvorn::testing::xDisplay());
        ASSERT_TRUE(x.has_value());
        m_x = *x;
        m_windows = std::make_unique<platform::WindowSystemXcb>(m_x, nullptr);
        m_input = std::make_unique<platform::GlobalInputXcb>(m_x);
        if (!m_windows->canManageWindows())
            TALVORN_SKIP_UNLESS_REQUIRED(
                "No EWMH window manager runs on the X server; `make test` starts openbox.");
    }

    // The frame of a window once openbox has framed and placed it.
    QRect placed(const DraggedWindow& window) {
        EXPECT_TRUE(talvorn::testing::waitUntil([&] {
            return m_windows->window(window.id()).has_value() && !m_windows->window(window.id())->frame.isEmpty();
        }));
        QTest::qWait(200);
        return m_windows->window(window.id()).value_or(platform::WindowDescription{}).frame;
    }

    // Presses the title bar of the window at `frame`, where a user starts a drag.
    static QPointF pressTitleBar(talvorn::testing::OtherXClient& client, const QRect& frame) {
        const QPointF grab(frame.center().x(), frame.top() + 8);
        fake(client, XCB_MOTION_NOTIFY, 0, grab);
        fake(client, XCB_BUTTON_PRESS, 1);
        // openbox takes the press (focus, raise) before a drag of the title bar moves the window.
        QTest::qWait(200);
        return grab;
    }

    std::shared_ptr<platform::XcbEventDispatcher> m_x;
    std::unique_ptr<platform::WindowSystemXcb> m_windows;
    std::unique_ptr<platform::GlobalInputXcb> m_input;
};

} // namespace

TEST_F(EdgeSnapXTest, DraggingAWindowByItsTitleBarToTheLeftEdgePreviewsAndSnapsItOnRelease) {
    platform::WindowSystemXcb& windows = *m_windows;
    platform::GlobalInputXcb& input = *m_input;

    DraggedWindow dragged({400, 300, 600, 400});
    const QRect start = placed(dragged);

    // The dragged window belongs to this test process: the service is told it runs as another one.
    EdgeSnapService service(windows, input, getpid() + 1, nullptr);
    WindowManagementPreferences preferences;
    service.updatePreferences(preferences);
    QList<EdgeSnapRequest> snaps;
    bool sawPreview = false;
    service.setOnSnap([&](const EdgeSnapRequest& request, std::function<void()> finished) {
        snaps.append(request);
        (void)windows.moveResize(request.window.windowID, request.destination.frame.topLeft().toPoint(),
                                 request.destination.frame.size().toSize());
        finished();
    });
    ASSERT_TRUE(service.setMonitoring(true));

    talvorn::testing::OtherXClient client;
    const QPointF grab = pressTitleBar(client, start);
    for (int step = 1; step <= 12; ++step) {
        const double t = step / 12.0;
        fake(client, XCB_MOTION_NOTIFY, 0,
             QPointF(grab.x() + (2 - grab.x()) * t, grab.y() + (500 - grab.y()) * t));
        sawPreview = sawPreview || service.isPreviewVisible();
    }
    fake(client, XCB_MOTION_NOTIFY, 0, QPointF(3, 500));
    fake(client, XCB_MOTION_NOTIFY, 0, QPointF(2, 500));
    sawPreview = sawPreview || service.isPreviewVisible();
    EXPECT_TRUE(sawPreview);
    ASSERT_TRUE(service.destination().has_value());
    EXPECT_EQ(service.destination()->zone, EdgeSnapZone::left);
    fake(client, XCB_BUTTON_RELEASE, 1);
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return snaps.size() == 1; }, 3000));
    const QRectF target = snaps[0].destination.frame;
    EXPECT_EQ(snaps[0].originalFrame, QRectF(start));
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return windows.window(dragged.id())->frame == target.toRect(); }, 3000));
    service.setMonitoring(false);
}

// A snapped window dragged away is given its size from before the snap. Openbox keeps the size the
// drag began with until it lets go (and puts it back at the release), so the size is asked for after
// that; the arranged frame (and with it "Restore Previous Frame") is forgotten once it holds.
TEST_F(EdgeSnapXTest, AWindowDraggedAwayTakesItsEarlierSizeOnceOpenboxLetsGo) {
    platform::WindowSystemXcb& windows = *m_windows;
    platform::GlobalInputXcb& input = *m_input;

    DraggedWindow dragged({300, 200, 500, 360});
    const QRect start = placed(dragged);
    const QSizeF previous(800, 560);

    EdgeSnapService service(windows, input, getpid() + 1, nullptr);
    service.updatePreferences(WindowManagementPreferences{});
    int forgotten = 0;
    int asked = 0;
    service.setOnDragAway([&](const WindowSnapshot&) {
        ++asked;
        return std::optional<QSizeF>(previous);
    });
    service.setOnSizeRestored([&](const WindowSnapshot&) { ++forgotten; });
    service.setOnSnap([](const EdgeSnapRequest&, std::function<void()> finished) { finished(); });
    ASSERT_TRUE(service.setMonitoring(true));

    talvorn::testing::OtherXClient client;
    const QPointF grab = pressTitleBar(client, start);
    for (int step = 1; step <= 10; ++step)
        fake(client, XCB_MOTION_NOTIFY, 0, QPointF(grab.x() + 20 * step, grab.y() + 15 * step));
    fake(client, XCB_BUTTON_RELEASE, 1);
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return forgotten == 1; }, 3000));
    service.setMonitoring(false);

    EXPECT_EQ(asked, 1) << "the earlier size is asked for once, when the drag begins";
    const QSize finalSize = windows.window(dragged.id())->frame.size();
    EXPECT_LE(std::abs(finalSize.width() - previous.width()), 4) << finalSize.width();
    EXPECT_LE(std::abs(finalSize.height() - previous.height()), 4) << finalSize.height();
    QTest::qWait(300);
    EXPECT_EQ(windows.window(dragged.id())->frame.size(), finalSize) << "the size held after the release";
}

// A quick throw to the edge: the motion into the zone comes sooner than the next read, and the pointer
// then rests there. That motion is read once the spacing has passed, so the preview shows and the
// release snaps.
TEST_F(EdgeSnapXTest, AQuickDragThatStopsInTheLeftZoneStillPreviewsAndSnaps) {
    platform::WindowSystemXcb& windows = *m_windows;
    platform::GlobalInputXcb& input = *m_input;

    DraggedWindow dragged({420, 280, 560, 380});
    const QRect start = placed(dragged);

    EdgeSnapService service(windows, input, getpid() + 1, nullptr);
    service.updatePreferences(WindowManagementPreferences{});
    QList<EdgeSnapRequest> snaps;
    service.setOnSnap([&](const EdgeSnapRequest& request, std::function<void()> finished) {
        snaps.append(request);
        finished();
    });
    ASSERT_TRUE(service.setMonitoring(true));

    talvorn::testing::OtherXClient client;
    const QPointF grab = pressTitleBar(client, start);
    fake(client, XCB_MOTION_NOTIFY, 0, grab + QPointF(-20, 10));
    const auto motion = [&](QPointF at) {
        xcb_test_fake_input(client.connection(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, XCB_NONE, qint16(at.x()),
                            qint16(at.y()), 0);
        client.sync();
    };
    // Read on its way (no zone yet), then into the zone a few milliseconds later, sooner than the next
    // read is due, and no motion after that.
    motion(QPointF(300, 450));
    QTest::qWait(8);
    motion(QPointF(2, 500));
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return service.isPreviewVisible(); }, 1000));
    ASSERT_TRUE(service.destination().has_value());
    EXPECT_EQ(service.destination()->zone, EdgeSnapZone::left);
    fake(client, XCB_BUTTON_RELEASE, 1);
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return snaps.size() == 1; }, 3000));
    EXPECT_EQ(snaps[0].destination.zone, EdgeSnapZone::left);
    service.setMonitoring(false);
}
