/*
 * Checks screenshot targets and stills against a running X server: which windows and displays are
 * listed, which pixels a grab returns and when it is refused. A separate client makes plain
 * coloured windows and sets properties, while the fixture's capture looks at the same display. The
 * two sides are not in step, so tests poll until the listing or the still shows a change before
 * they check further. Four tests use the display given to the run; three start a server of their
 * own, for a large screen, a missing window manager and a changed EDID.
 */
#include "TALVORN/capture/screenshots/ScreenshotCapture.h"
#include "TALVORN/capture/screenshots/ScreenshotEngine.h"
#include "TALVORN/output/FileOpsLinux.h"
#include "platform/capture/ScreenCaptureXcb.h"
#include "platform/displays/Edid.h"
#include "tests/devices/displays/DisplayFixtures.h"
#include "tests/support/OwnXServer.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>
#include <unistd.h>
#include <xcb/randr.h>
#include <xcb/xcb.h>

namespace talvorn {
namespace {

// Windows of a client of the test's own that say they belong to this process.
class Client {
public:
    explicit Client(const QString& display) {
        m_c = xcb_connect(display.toLocal8Bit().constData(), nullptr);
        m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
    }
    // Closing the connection makes the server destroy the windows this client still has, so a test
    // that returns early at a failed ASSERT leaves none behind.
    ~Client() { xcb_disconnect(m_c); }
    // Waits for the server's reply and creates the atom if no one has named it yet. Without a
    // reply it gives 0, which is XCB_ATOM_NONE.
    xcb_atom_t atom(const char* name) {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(std::strlen(name)), name), nullptr), &std::free);
        return reply ? reply->atom : 0;
    }
    // The frame is relative to the parent, or to the root when no parent is given. The defaults
    // make a mapped top level without a window type, the kind the tests expect to find listed; the
    // flags each take away one reason for that.
    xcb_window_t make(const QRect& frame, QRgb colour, const QByteArray& title, const char* type = nullptr,
                      bool overrideRedirect = false, bool map = true, xcb_window_t parent = XCB_WINDOW_NONE) {
        const xcb_window_t window = xcb_generate_id(m_c);
        // The server reads these in the order of their mask bits, so the back pixel has to come
        // before override-redirect. The mask drops the alpha byte of a QRgb: qRgb(0, 0, 255) is
        // 0xFF0000FF and becomes 0x0000FF.
        const uint32_t values[] = {colour & 0xFFFFFF, overrideRedirect ? 1u : 0u};
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, window, parent ? parent : m_screen->root, int16_t(frame.x()), int16_t(frame.y()),
                          uint16_t(frame.width()), uint16_t(frame.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          m_screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8,
                            uint32_t(title.size()), title.constData());
        const uint32_t pid = uint32_t(::getpid());
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
        if (type) {
            const xcb_atom_t kind = atom(type);
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &kind);
        }
        // Mapping comes last, so the title, process and type are already set when a window manager
        // first handles the window. A test that needs further properties in place by then passes
        // map as false and maps the window itself.
        if (map)
            xcb_map_window(m_c, window);
        // xcb only queues requests. Without the flush the window could stay in this client's
        // buffer while the test polls for it from the other side.
        xcb_flush(m_c);
        return window;
    }
    // Replaces the whole property with 32-bit words. The type is a parameter because the same call
    // also writes window lists and properties whose type is their own atom, such as WM_STATE.
    void setCardinals(xcb_window_t window, const char* name, xcb_atom_t type, std::initializer_list<uint32_t> values) {
        const std::vector<uint32_t> words(values);
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, window, atom(name), type, 32, uint32_t(words.size()), words.data());
        xcb_flush(m_c);
    }
    void remove(xcb_window_t window, const char* name) {
        xcb_delete_property(m_c, window, atom(name));
        xcb_flush(m_c);
    }
    xcb_connection_t* connection() const { return m_c; }
    xcb_window_t root() const { return m_screen->root; }
    void pointTo(QPoint where) {
        // With no source window and the root as destination, the coordinates are absolute
        // positions on the root and not an offset from where the pointer is.
        xcb_warp_pointer(m_c, XCB_NONE, m_screen->root, 0, 0, 0, 0, int16_t(where.x()), int16_t(where.y()));
        xcb_flush(m_c);
    }
    void destroy(xcb_window_t window) {
        xcb_destroy_window(m_c, window);
        xcb_flush(m_c);
    }

private:
    xcb_connection_t* m_c = nullptr;
    xcb_screen_t* m_screen = nullptr;
};

// The capture is built from the screen and the engine, so both must be declared before it: members
// are constructed in that order and destroyed in reverse, which keeps them alive for as long as
// the capture.
struct CaptureFixture {
    explicit CaptureFixture(const QString& display)
        : screen(display), engine(std::make_shared<FileOpsLinux>()), capture(screen, nullptr, engine, nullptr) {}
    platform::ScreenCaptureXcb screen;
    ScreenshotEngine engine;
    ScreenshotCapture capture;

    // Lists the targets afresh on each call, which is what makes it fit for polling. A failed
    // listing and a window that is not in the list both give an empty result.
    std::optional<ScreenshotCaptureTarget> windowTarget(quint32 id) const {
        const auto targets = capture.targetsNow();
        if (!targets)
            return std::nullopt;
        // get_if gives null for a target of another kind, such as a display, so those are passed
        // over.
        for (const ScreenshotCaptureTarget& target : *targets)
            if (const auto* w = std::get_if<ScreenshotCaptureTarget::Window>(&target.kind); w && w->windowID == id)
                return target;
        return std::nullopt;
    }
};

TEST(ScreenshotCaptureX11Test, TargetsListNormalWindowsOfLiveProcessesOnly) {
    TALVORN_REQUIRE_X_SERVER();
    const QString display = *testing::xDisplay();
    CaptureFixture f(display);
    Client client(display);
    // Longer than the 160 characters the listing is expected to keep.
    const QByteArray longTitle(200, 'L');
    const xcb_window_t named = client.make(QRect(40, 40, 220, 160), qRgb(0, 0, 255), longTitle);
    const xcb_window_t untitled = client.make(QRect(300, 40, 220, 160), qRgb(0, 160, 0), {});
    const xcb_window_t unmapped = client.make(QRect(40, 300, 220, 160), qRgb(200, 0, 0), "Unmapped", nullptr, false, false);
    const xcb_window_t dock = client.make(QRect(300, 300, 220, 40), qRgb(90, 90, 90), "Dock", "_NET_WM_WINDOW_TYPE_DOCK");
    const xcb_window_t popup = client.make(QRect(600, 300, 120, 80), qRgb(250, 250, 0), "Popup", nullptr, true);
    const xcb_window_t dialog = client.make(QRect(600, 40, 200, 120), qRgb(0, 90, 90), "Dialog", "_NET_WM_WINDOW_TYPE_DIALOG");
    // A client that never says its process is known by the one the display server names.
    const xcb_window_t silent = client.make(QRect(820, 40, 200, 120), qRgb(90, 0, 90), "Silent");
    client.remove(silent, "_NET_WM_PID");
    // The silent window is made last, and the server handles one client's requests in order. Once
    // it is listed, the server has already taken in the unmapped, dock and popup windows too.
    ASSERT_TRUE(testing::waitUntil([&] {
        return f.windowTarget(named) && f.windowTarget(untitled) && f.windowTarget(dialog) && f.windowTarget(silent);
    }, 10000)) << "the window manager never listed the test's windows";
    EXPECT_EQ(std::get<ScreenshotCaptureTarget::Window>(f.windowTarget(silent)->kind).processID, ::getpid());
    const auto first = f.windowTarget(named);
    // The dash must stand directly before the 160 letters, so a title left at its full 200 would
    // not match.
    EXPECT_TRUE(first->title.endsWith(QStringLiteral(" — ") + QString(160, QLatin1Char('L'))));
    // The end of the id is left open here; only the window number and the process are checked.
    EXPECT_TRUE(first->id.startsWith(QStringLiteral("window:%1:%2:").arg(named).arg(::getpid())));
    EXPECT_TRUE(f.windowTarget(untitled)->title.endsWith(QStringLiteral(" — Untitled Window")));
    for (xcb_window_t left : {unmapped, dock, popup})
        EXPECT_FALSE(f.windowTarget(left).has_value()) << left;
    const auto targets = f.capture.targetsNow();
    ASSERT_TRUE(testing::isOk(targets));
    // The first target has to be a display: the tests below take front() as the display to grab.
    ASSERT_TRUE(targets->front().isDisplay());
    EXPECT_TRUE(targets->front().title.contains(QStringLiteral(" · ")));
    for (xcb_window_t w : {named, untitled, unmapped, dock, popup, dialog, silent})
        client.destroy(w);
}

TEST(ScreenshotCaptureX11Test, StillsShowTheScreenAndRefuseAGoneOrRelaunchedTarget) {
    TALVORN_REQUIRE_X_SERVER();
    const QString display = *testing::xDisplay();
    CaptureFixture f(display);
    Client client(display);
    const xcb_window_t window = client.make(QRect(100, 120, 300, 200), qRgb(10, 200, 30), "Green");
    ASSERT_TRUE(testing::waitUntil([&] { return f.windowTarget(window).has_value(); }, 10000));
    const ScreenshotCaptureTarget target = *f.windowTarget(window);
    const auto frames = f.screen.windows();
    ASSERT_TRUE(testing::isOk(frames));
    // The frame is read back because a window manager may place the window elsewhere than the 100,
    // 120 asked for. The pixel checks below use its centre in the display still.
    const auto frame = std::find_if(frames->begin(), frames->end(), [&](const auto& w) { return w.id == window; })->frame;

    // The display still holds the window's exact colour in its middle.
    const auto targets = f.capture.targetsNow();
    ASSERT_TRUE(testing::isOk(targets));
    // Starts as a failure and keeps the last grab, so that the checks after the wait use the very
    // still that passed it.
    std::expected<QImage, ScreenshotError> still = std::unexpected(ScreenshotError{});
    // A listed window need not be painted yet, so the grab is repeated until its colour arrives.
    ASSERT_TRUE(testing::waitUntil([&] {
        still = f.capture.grabNow(targets->front(), false);
        return still && still->pixelColor(frame.center()) == QColor(10, 200, 30);
    }, 10000)) << "the window never showed in the display still";
    const auto image = ScreenshotEngine::captureImageNow(*still, QStringLiteral("Display Screenshot"));
    ASSERT_TRUE(testing::isOk(image));
    // PNG is lossless, so the colour must come back exactly after encoding and decoding.
    EXPECT_EQ(QImage::fromData(image->png).pixelColor(frame.center()), QColor(10, 200, 30));

    // The unchanged target can be grabbed, so the refusals that follow come from the one field
    // altered in each copy.
    EXPECT_TRUE(testing::isOk(f.capture.grabNow(target, false)));
    // The same window number and process, started at another time: another application now.
    ScreenshotCaptureTarget relaunched = target;
    std::get<ScreenshotCaptureTarget::Window>(relaunched.kind).launchDate += 1;
    EXPECT_EQ(f.capture.grabNow(relaunched, false).error().kind, ScreenshotError::Kind::captureUnavailable);
    ScreenshotCaptureTarget otherApplication = target;
    std::get<ScreenshotCaptureTarget::Window>(otherApplication.kind).bundleID = QStringLiteral("org.example.Other");
    EXPECT_EQ(f.capture.grabNow(otherApplication, false).error().kind, ScreenshotError::Kind::captureUnavailable);
    client.destroy(window);
    // The target was copied before the window went. Waiting until the listing has dropped the
    // window makes the last grab meet a window that is gone, not one about to go.
    ASSERT_TRUE(testing::waitUntil([&] { return !f.windowTarget(window); }, 10000));
    EXPECT_EQ(f.capture.grabNow(target, false).error().kind, ScreenshotError::Kind::captureUnavailable);
}

TEST(ScreenshotCaptureX11Test, TheCursorIsDrawnInOnlyWhenAsked) {
    TALVORN_REQUIRE_X_SERVER();
    const QString display = *testing::xDisplay();
    CaptureFixture f(display);
    Client client(display);
    const xcb_window_t window = client.make(QRect(500, 300, 300, 200), qRgb(250, 250, 250), "Plain");
    ASSERT_TRUE(testing::waitUntil([&] { return f.windowTarget(window).has_value(); }, 10000));
    const auto frames = f.screen.windows();
    ASSERT_TRUE(testing::isOk(frames));
    const QRect frame = std::find_if(frames->begin(), frames->end(), [&](const auto& w) { return w.id == window; })->frame;
    // The pointer is put in the middle of the window, so its image falls on a plain background.
    client.pointTo(frame.center());
    const auto targets = f.capture.targetsNow();
    ASSERT_TRUE(testing::isOk(targets));
    // Counts the pixels that are not the window's colour in a square of 33 × 33 around the
    // pointer, 1089 in all. The window is asked for at 300 × 200, so a square reaching 16 pixels
    // each way stays well inside it.
    const auto differing = [&](bool cursor) {
        const auto still = f.capture.grabNow(targets->front(), cursor);
        int count = 0;
        if (still)
            for (int y = -16; y <= 16; ++y)
                for (int x = -16; x <= 16; ++x)
                    count += still->pixelColor(frame.center() + QPoint(x, y)) != QColor(250, 250, 250);
        return count;
    };
    // The still without the cursor has to be plain first. Only then can a differing pixel in the
    // next grab be put down to the pointer and not to a window still being painted.
    ASSERT_TRUE(testing::waitUntil([&] { return differing(false) == 0; }, 10000)) << "the window never showed plain";
    EXPECT_GT(differing(true), 0) << "no pointer was drawn in";
    client.destroy(window);
}

TEST(ScreenshotCaptureX11Test, AScreenPast24MegapixelsIsRefusedBeforeGrabbing) {
    // 6000 × 5000 is 30,000,000 pixels, above the 24 megapixels a still may have.
    testing::OwnXServer server(QStringLiteral("6000x5000x24"));
    if (server.display().isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("Xvfb is needed for a 6000 × 5000 screen (scripts/install-deps installs it).");
    const QString name = server.display();
    {
        CaptureFixture f(name);
        const ScreenshotCapture::Targets targets = f.capture.targetsNow();
        ASSERT_TRUE(testing::isOk(targets));
        // The large display is still listed as a target; it is the grab that is refused, with the
        // limit kind.
        ASSERT_TRUE(targets->front().isDisplay());
        const auto still = f.capture.grabNow(targets->front(), false);
        ASSERT_FALSE(still.has_value());
        EXPECT_EQ(still.error().kind, ScreenshotError::Kind::limit) << still.error().message.toStdString();
    }
}

TEST(ScreenshotCaptureX11Test, AWindowDrawingItsOwnDecorationsIsCapturedWithoutItsShadow) {
    TALVORN_REQUIRE_X_SERVER();
    const QString display = *testing::xDisplay();
    CaptureFixture f(display);
    Client client(display);
    // The shadow is the window's own grey margin (left 10, right 20, top 30, bottom 40); the window
    // itself is the blue child inside it, as a toolkit drawing its own decorations lays it out.
    const QRect outer(200, 150, 330, 270);
    // Made unmapped, so that the frame extents and the decoration hints are set before a window
    // manager sees the window.
    const xcb_window_t window = client.make(outer, qRgb(128, 128, 128), "Shadowed", nullptr, false, false);
    // The child's place is relative to the outer window. It is mapped at once but shows only when
    // its parent is mapped below.
    client.make(QRect(10, 30, 300, 200), qRgb(20, 40, 220), {}, nullptr, false, true, window);
    // The order is left, right, top, bottom. Taken off the outer 330 × 270 they leave 330 - 10 -
    // 20 = 300 by 270 - 30 - 40 = 200, the size of the blue child.
    client.setCardinals(window, "_GTK_FRAME_EXTENTS", XCB_ATOM_CARDINAL, {10, 20, 30, 40});
    // No decorations of the window manager's, as such a window asks.
    client.setCardinals(window, "_MOTIF_WM_HINTS", client.atom("_MOTIF_WM_HINTS"), {2, 0, 0, 0, 0});
    xcb_map_window(client.connection(), window);
    xcb_flush(client.connection());
    ASSERT_TRUE(testing::waitUntil([&] { return f.windowTarget(window).has_value(); }, 10000));
    const auto listed = f.screen.windows();
    ASSERT_TRUE(testing::isOk(listed));
    const auto entry = std::find_if(listed->begin(), listed->end(), [&](const auto& w) { return w.id == window; });
    ASSERT_NE(entry, listed->end());
    EXPECT_EQ(entry->frame.size(), QSize(300, 200)) << "the listed frame keeps the shadow";

    std::expected<QImage, ScreenshotError> still = std::unexpected(ScreenshotError{});
    const auto allBlue = [&] {
        still = f.capture.grabNow(*f.windowTarget(window), false);
        // The size is checked first, so the corner positions below are inside the image.
        if (!still || still->size() != QSize(300, 200))
            return false;
        // The corners are the outermost pixels of a 300 × 200 image. A grab shifted by even one
        // pixel would bring grey margin into at least two of them.
        for (const QPoint corner : {QPoint(0, 0), QPoint(299, 0), QPoint(0, 199), QPoint(299, 199), QPoint(150, 100)})
            if (still->pixelColor(corner) != QColor(20, 40, 220))
                return false;
        return true;
    };
    EXPECT_TRUE(testing::waitUntil(allBlue, 10000))
        << "the still is " << (still ? still->width() : 0) << " × " << (still ? still->height() : 0)
        << " and not the blue window alone";
    client.destroy(window);
}

TEST(ScreenshotCaptureX11Test, WithoutAWindowManagerTheApplicationsOwnWindowsAreListed) {
    testing::OwnXServer server;
    if (server.display().isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("Xvfb is needed for a display without a window manager.");
    CaptureFixture f(server.display());
    Client client(server.display());
    // What a window manager that was killed leaves on the root: lists naming windows that are gone.
    client.setCardinals(client.root(), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW, {0x3a00001});
    client.setCardinals(client.root(), "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW, {0x3a00002});
    // The stale desktop number is 3 while the plain window below says 0. It is still expected in
    // the list, so a leftover desktop must not hide windows when no window manager runs.
    client.setCardinals(client.root(), "_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL, {3});

    const xcb_window_t plain = client.make(QRect(20, 20, 200, 150), qRgb(200, 30, 30), "Plain");
    client.setCardinals(plain, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL, {0});
    const xcb_window_t silent = client.make(QRect(240, 20, 200, 150), qRgb(30, 200, 30), "Silent");
    // As in the first test, the process then has to come from the display server.
    client.remove(silent, "_NET_WM_PID");
    // A frame left by a window manager: the application's window is the one inside with WM_STATE.
    const xcb_window_t frame = client.make(QRect(20, 200, 220, 180), qRgb(0, 0, 0), "Frame");
    // Placed inside the frame, so 10, 20 is relative to it. Both windows carry a title and this
    // process; WM_STATE on the inner one is what marks it as the application's.
    const xcb_window_t framed = client.make(QRect(10, 20, 200, 150), qRgb(30, 30, 200), "Framed", nullptr, false, true, frame);
    // The words are the state, 1 for normal, and the icon window, 0 for none.
    client.setCardinals(framed, "WM_STATE", client.atom("WM_STATE"), {1, 0});
    const xcb_window_t popup = client.make(QRect(260, 200, 120, 80), qRgb(250, 250, 0), "Popup", nullptr, true);
    const xcb_window_t unmapped = client.make(QRect(400, 200, 120, 80), qRgb(0, 250, 250), "Unmapped", nullptr, false, false);
    const xcb_window_t dock = client.make(QRect(0, 440, 640, 40), qRgb(90, 90, 90), "Dock", "_NET_WM_WINDOW_TYPE_DOCK");
    // Mapped, titled and with a process like the plain window, but only one pixel high; it is
    // expected to be left out.
    const xcb_window_t line = client.make(QRect(400, 300, 200, 1), qRgb(250, 0, 250), "Line");

    ASSERT_TRUE(testing::waitUntil([&] { return f.windowTarget(plain) && f.windowTarget(silent) && f.windowTarget(framed); },
                                   10000))
        << "the top levels were never listed without a window manager";
    EXPECT_EQ(std::get<ScreenshotCaptureTarget::Window>(f.windowTarget(silent)->kind).processID, ::getpid());
    EXPECT_TRUE(f.windowTarget(framed)->title.endsWith(QStringLiteral(" — Framed")));
    // The frame is refused although the window inside it is listed, so one framed application
    // gives one target and not two.
    for (xcb_window_t left : {frame, popup, unmapped, dock, line})
        EXPECT_FALSE(f.windowTarget(left).has_value()) << left;

    // The still of a listed window is its own pixels.
    const auto still = f.capture.grabNow(*f.windowTarget(plain), false);
    ASSERT_TRUE(testing::isOk(still));
    // No window manager resizes the window here, so the still has exactly the size asked for, and
    // 100, 75 is its middle.
    EXPECT_EQ(still->size(), QSize(200, 150));
    EXPECT_EQ(still->pixelColor(100, 75), QColor(200, 30, 30));
}

TEST(ScreenshotCaptureX11Test, ADisplayIsKnownByTheIdentityOfTheEdidItSent) {
    testing::OwnXServer server;
    if (server.display().isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("Xvfb is needed for a display of the test's own.");
    CaptureFixture f(server.display());
    Client client(server.display());
    xcb_connection_t* c = client.connection();
    std::unique_ptr<xcb_randr_get_screen_resources_current_reply_t, decltype(&std::free)> resources(
        xcb_randr_get_screen_resources_current_reply(c, xcb_randr_get_screen_resources_current(c, client.root()), nullptr),
        &std::free);
    ASSERT_TRUE(resources && xcb_randr_get_screen_resources_current_outputs_length(resources.get()) > 0);
    // The test works on the server's first output; the EDID is later written to it as a property,
    // where a real monitor's would be found.
    const xcb_randr_output_t output = xcb_randr_get_screen_resources_current_outputs(resources.get())[0];
    std::unique_ptr<xcb_randr_get_output_info_reply_t, decltype(&std::free)> info(
        xcb_randr_get_output_info_reply(c, xcb_randr_get_output_info(c, output, XCB_CURRENT_TIME), nullptr), &std::free);
    ASSERT_TRUE(info);
    // The name in the reply has no terminating zero, so its length must be passed along.
    const QString connector = QString::fromLatin1(reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.get())),
                                                  xcb_randr_get_output_info_name_length(info.get()));

    // Reads the targets again on each call, so a changed EDID shows without a new fixture. It is
    // empty when the listing fails or does not begin with a display.
    const auto displayTarget = [&] {
        const auto targets = f.capture.targetsNow();
        return targets && !targets->isEmpty() && targets->front().isDisplay() ? std::optional(targets->front()) : std::nullopt;
    };
    // Without an EDID the display is known by its connector, as the Displays page knows it.
    ASSERT_TRUE(displayTarget());
    // Empty EDID bytes leave identityText only the connector to work with.
    EXPECT_EQ(displayTarget()->id, QStringLiteral("display:") + platform::Edid::identityText({}, connector));

    const QByteArray edid = testing::edidBlock("DEL", 0x40A2, 123456, QStringLiteral("U2720Q"), QStringLiteral("CN0ABC"));
    xcb_randr_change_output_property(c, output, client.atom("EDID"), XCB_ATOM_INTEGER, 8, XCB_PROP_MODE_REPLACE,
                                     uint32_t(edid.size()), edid.constData());
    xcb_flush(c);
    const QString identity = platform::Edid::identityText(edid, connector);
    // The id is compared with what identityText makes of the same bytes and connector, so the
    // listing and that function have to agree.
    ASSERT_TRUE(testing::waitUntil([&] { return displayTarget() && displayTarget()->id == QStringLiteral("display:") + identity; },
                                   5000))
        << "the display's EDID never became its identity";
    // Kept as a copy with the first EDID's id, to be used again after the output has changed.
    const ScreenshotCaptureTarget chosen = *displayTarget();
    EXPECT_TRUE(testing::isOk(f.capture.grabNow(chosen, false)));

    // Another display on the same output (another EDID) is not the chosen one any more.
    const QByteArray other = testing::edidBlock("DEL", 0x40A2, 654321, QStringLiteral("U2720Q"), QStringLiteral("CN0XYZ"));
    xcb_randr_change_output_property(c, output, client.atom("EDID"), XCB_ATOM_INTEGER, 8, XCB_PROP_MODE_REPLACE,
                                     uint32_t(other.size()), other.constData());
    xcb_flush(c);
    // The new id has to be listed before the old target is tried; otherwise the grab could still
    // meet the first EDID and succeed.
    ASSERT_TRUE(testing::waitUntil([&] { return displayTarget() && displayTarget()->id != chosen.id; }, 5000));
    // The output and its connector are the same as before, so the refusal shows that a grab goes
    // by the display's identity and not by its place.
    const auto refused = f.capture.grabNow(chosen, false);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind, ScreenshotError::Kind::captureUnavailable);
}

} // namespace
} // namespace talvorn
