/*
 * Checks the dimming overlay on a real X server, by asking the server itself what the window looks
 * like instead of trusting the widget. The first test only launches a child process on the xcb
 * platform, and the second does the work inside that child. There the renderer is first refused
 * for lack of a compositor, then a compositor is started and the overlay is shown, clicked
 * through, changed and hidden. The helpers read opacity, input shape and focus over a separate X
 * connection, which also sends the synthetic click.
 */
#include "TALVORN/devices/displays/SoftwareDimmingRenderer.h"

#include "platform/x11/Compositing.h"
#include "tests/support/OtherXClient.h"
#include "tests/support/TestSupport.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <memory>

namespace talvorn {
namespace {

// Environment variable that tells the two runs apart. The launching test skips when it is set, so
// the child does not start another child, and the child's test skips when it is not, so it does
// not run on another platform.
constexpr const char* childMarker = "TALVORN_DIMMING_X11_CHILD";

// XCB allocates replies with malloc and leaves freeing them to the caller. The deleter is a
// function pointer, so &std::free has to be passed at each construction.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// A window of another program under the overlay, counting the presses that reach it.
class Below final : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

// Empty when the atom was never interned, the property is missing or its value is not exactly four
// bytes, which lets callers poll until it is set. The atom is looked up with only-if-exists, so
// asking does not create it.
std::optional<quint32> opacity(xcb_connection_t* c, xcb_window_t window) {
    const QByteArray name("_NET_WM_WINDOW_OPACITY");
    const Reply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, quint16(name.size()), name.constData()), nullptr), &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return std::nullopt;
    const Reply<xcb_get_property_reply_t> value(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom->atom, XCB_ATOM_CARDINAL, 0, 1), nullptr), &std::free);
    if (!value || xcb_get_property_value_length(value.get()) != 4)
        return std::nullopt;
    return *static_cast<const quint32*>(xcb_get_property_value(value.get()));
}

// A failed request gives -1, to keep it apart from 0, which is the empty shape the test wants. A
// window whose input shape was never set would report a rectangle covering itself.
int inputRectangles(xcb_connection_t* c, xcb_window_t window) {
    const Reply<xcb_shape_get_rectangles_reply_t> reply(
        xcb_shape_get_rectangles_reply(c, xcb_shape_get_rectangles(c, window, XCB_SHAPE_SK_INPUT), nullptr), &std::free);
    return reply ? xcb_shape_get_rectangles_rectangles_length(reply.get()) : -1;
}

xcb_window_t inputFocus(xcb_connection_t* c) {
    const Reply<xcb_get_input_focus_reply_t> reply(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr), &std::free);
    return reply ? reply->focus : xcb_window_t(XCB_WINDOW_NONE);
}

// XTEST button events land wherever the pointer is, so the motion goes first and is given 50 ms to
// settle before the press. The zero coordinates in the button events therefore do not matter.
void click(testing::OtherXClient& client, QPoint at) {
    xcb_connection_t* c = client.connection();
    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, XCB_NONE, qint16(at.x()), qint16(at.y()), 0);
    client.sync();
    QTest::qWait(50);
    xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    client.sync();
}

TEST(SoftwareDimmingOverlayX11Test, UnderACompositorTheOverlayCoversTheScreenAtItsOpacityAndTakesNoInput) {
    TALVORN_REQUIRE_X_SERVER();
    if (qEnvironmentVariableIsSet(childMarker))
        GTEST_SKIP() << "this is the child's run";
    testing::runOnXcbInAChild(childMarker, QStringLiteral("SoftwareDimmingOverlayX11Child.*"));
}

TEST(SoftwareDimmingOverlayX11Child, RefusedWithoutACompositorThenShownClickThroughWithoutFocus) {
    if (!qEnvironmentVariableIsSet(childMarker))
        GTEST_SKIP() << "runs in the child process of SoftwareDimmingOverlayX11Test, on the xcb platform";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const QString compositor = QStandardPaths::findExecutable(QStringLiteral("xcompmgr"));
    if (compositor.isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("xcompmgr is needed (scripts/install-deps installs it).");
    testing::OtherXClient user;
    xcb_connection_t* c = user.connection();
    // The renderer gets a callback and not a fixed answer, because the answer changes during this
    // test: the same renderer is refused first and accepted once the compositor runs.
    SoftwareDimmingRenderer renderer([] { return platform::compositorRunning(); });
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    SoftwareDimmingTarget target;
    target.id = 1;
    target.frame = QRectF(screen);
    target.desktopFrame = QRectF(screen);
    target.eligible = true;

    // Without a compositing manager, unless the session already runs one: refused, nothing shown.
    const bool composited = platform::compositorRunning();
    if (!composited) {
        const auto refused = renderer.apply(40, target);
        ASSERT_FALSE(refused) << "an overlay would be opaque black";
        EXPECT_EQ(refused.error().kind, SoftwareDimmingError::Kind::noCompositor);
        EXPECT_FALSE(renderer.overlay(1));
    }
    // Started only if the session has no compositor, since just one can own a screen's compositing
    // selection. Otherwise the process stays NotRunning and the cleanup at the end leaves the
    // session's own compositor alone.
    QProcess manager;
    if (!composited) {
        manager.start(compositor, {});
        ASSERT_TRUE(manager.waitForStarted(5000));
        ASSERT_TRUE(testing::waitUntil([] { return platform::compositorRunning(); }, 5000))
            << "waited for xcompmgr to own the compositing selection";
    }

    // Active before the overlay appears, so that it holds the focus the overlay might take. The
    // inset of 100 pixels on each side keeps the screen centre, where the click goes, inside this
    // window.
    Below below;
    below.setWindowTitle(QStringLiteral("Below the overlay"));
    below.setGeometry(screen.adjusted(100, 100, -100, -100));
    below.show();
    below.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&below));

    ASSERT_TRUE(renderer.apply(40, target));
    QWidget* overlay = renderer.overlay(1);
    ASSERT_TRUE(overlay);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(overlay));
    // On the xcb platform winId() is the X window's own id, which is why the platform name is
    // asserted at the start.
    const auto id = xcb_window_t(overlay->winId());
    {
        const Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr), &std::free);
        ASSERT_TRUE(attributes);
        EXPECT_TRUE(attributes->override_redirect) << "outside the window manager, on every workspace";
        EXPECT_EQ(attributes->map_state, XCB_MAP_STATE_VIEWABLE);
        const Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr), &std::free);
        ASSERT_TRUE(geometry);
        EXPECT_EQ(QRect(geometry->x, geometry->y, geometry->width, geometry->height), screen) << "covers the screen";
    }
    ASSERT_TRUE(testing::waitUntil([&] { return opacity(c, id).has_value(); }, 3000)) << "waited for the opacity property";
    // The property is a fraction of the full 32-bit range: 40 percent is about 1717986918 of
    // 4294967295. The tolerance allows for rounding.
    EXPECT_NEAR(double(*opacity(c, id)) / 0xFFFFFFFFu, 0.40, 0.001) << "opacity = the percent";
    EXPECT_EQ(inputRectangles(c, id), 0) << "an empty input shape: clicks pass through";

    const int presses = below.presses;
    click(user, screen.center());
    EXPECT_TRUE(testing::waitUntil([&] { return below.presses > presses; }, 3000)) << "the click reached the window below";
    EXPECT_NE(inputFocus(c), id) << "the overlay never takes the focus";

    ASSERT_TRUE(renderer.apply(70, target));
    // The id taken after the first apply is queried again, so a second window created for the new
    // amount would leave this one at 0.40 and fail the wait.
    EXPECT_TRUE(testing::waitUntil([&] {
        const std::optional<quint32> value = opacity(c, id);
        return value && std::abs(double(*value) / 0xFFFFFFFFu - 0.70) < 0.001;
    }, 3000)) << "a new amount changes the one overlay's opacity";
    renderer.hideAll();
    EXPECT_FALSE(renderer.overlay(1));

    if (manager.state() != QProcess::NotRunning) {
        manager.terminate();
        manager.waitForFinished(3000);
    }
}

} // namespace
} // namespace talvorn
