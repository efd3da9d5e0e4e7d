#include "TALVORN/capture/screenshots/ScreenshotCapture.h"
#include "TALVORN/capture/screenshots/ScreenshotEngine.h"
#include "TALVORN/files/output/FileOpsLinux.h"
#include "platform/capture/ScreenCaptureXcb.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>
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
    ~Client() { xcb_disconnect(m_c); }
    xcb_atom_t atom(const char* name) {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(std::strlen(name)), name), nullptr), &std::free);
        return reply ? reply->atom : 0;
    }
    xcb_window_t make(const QRect& frame, QRgb colour, const QByteArray& title, const char* type = nullptr,
                      bool overrideRedirect = false, bool map = true) {
        const xcb_window_t window = xcb_generate_id(m_c);
        const uint32_t values[] = {colour & 0xFFFFFF, overrideRedirect ? 1u : 0u};
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, window, m_screen->root, int16_t(frame.x()), int16_t(frame.y()),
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
        if (map)
            xcb_map_window(m_c, window);
        xcb_flush(m_c);
        return window;
    }
    void pointTo(QPoint where) {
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

struct CaptureFixture {
    explicit CaptureFixture(const QString& display)
        : screen(display), engine(std::make_shared<FileOpsLinux>()), capture(screen, nullptr, engine, nullptr) {}
    platform::ScreenCaptureXcb screen;
    ScreenshotEngine engine;
    ScreenshotCapture capture;

    std::optional<ScreenshotCaptureTarget> windowTarget(quint32 id) const {
        const auto targets = capture.targetsNow();
        if (!targets)
            return std::nullopt;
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
    const QByteArray longTitle(200, 'L');
    const xcb_window_t named = client.make(QRect(40, 40, 220, 160), qRgb(0, 0, 255), longTitle);
    const xcb_window_t untitled = client.make(QRect(300, 40, 220, 160), qRgb(0, 160, 0), {});
    const xcb_window_t unmapped = client.make(QRect(40, 300, 220, 160), qRgb(200, 0, 0), "Unmapped", nullptr, false, false);
    const xcb_window_t dock = client.make(QRect(300, 300, 220, 40), qRgb(90, 90, 90), "Dock", "_NET_WM_WINDOW_TYPE_DOCK");
    const xcb_window_t popup = client.make(QRect(600, 300, 120, 80), qRgb(250, 250, 0), "Popup", nullptr, true);
    ASSERT_TRUE(testing::waitUntil([&] { return f.windowTarget(named) && f.windowTarget(untitled); }, 10000))
        << "the window manager never listed the test's windows";
    const auto first = f.windowTarget(named);
    EXPECT_TRUE(first->title.endsWith(QStringLiteral(" — ") + QString(160, QLatin1Char('L'))));
    EXPECT_TRUE(first->id.startsWith(QStringLiteral("window:%1:%2:").arg(named).arg(::getpid())));
    EXPECT_TRUE(f.windowTarget(untitled)->title.endsWith(QStringLiteral(" — Untitled Window")));
    for (xcb_window_t left : {unmapped, dock, popup})
        EXPECT_FALSE(f.windowTarget(left).has_value()) << left;
    const auto targets = f.capture.targetsNow();
    ASSERT_TRUE(testing::isOk(targets));
    ASSERT_TRUE(targets->front().isDisplay());
    EXPECT_TRUE(targets->front().title.contains(QStringLiteral(" · ")));
    for (xcb_window_t w : {named, untitled, unmapped, dock, popup})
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
    const auto frame = std::find_if(frames->begin(), frames->end(), [&](const auto& w) { return w.id == window; })->frame;

    // The display still holds the window's exact colour in its middle.
    const auto targets = f.capture.targetsNow();
    ASSERT_TRUE(testing::isOk(targets));
    std::expected<QImage, ScreenshotError> still = std::unexpected(ScreenshotError{});
    ASSERT_TRUE(testing::waitUntil([&] {
        still = f.capture.grabNow(targets->front(), false);
        return still && still->pixelColor(frame.center()) == QColor(10, 200, 30);
    }, 10000)) << "the window never showed in the display still";
    const auto image = ScreenshotEngine::captureImageNow(*still, QStringLiteral("Display Screenshot"));
    ASSERT_TRUE(testing::isOk(image));
    EXPECT_EQ(QImage::fromData(image->png).pixelColor(frame.center()), QColor(10, 200, 30));

    EXPECT_TRUE(testing::isOk(f.capture.grabNow(target, false)));
    // The same window number and process, started at another time: another application now.
    ScreenshotCaptureTarget relaunched = target;
    std::get<ScreenshotCaptureTarget::Window>(relaunched.kind).launchDate += 1;
    EXPECT_EQ(f.capture.grabNow(relaunched, false).error().kind, ScreenshotError::Kind::captureUnavailable);
    ScreenshotCaptureTarget otherApplication = target;
    std::get<ScreenshotCaptureTarget::Window>(otherApplication.kind).bundleID = QStringLiteral("org.example.Other");
    EXPECT_EQ(f.capture.grabNow(otherApplication, false).error().kind, ScreenshotError::Kind::captureUnavailable);
    client.destroy(window);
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
    client.pointTo(frame.center());
    const auto targets = f.capture.targetsNow();
    ASSERT_TRUE(testing::isOk(targets));
    const auto differing = [&](bool cursor) {
        const auto still = f.capture.grabNow(targets->front(), cursor);
        int count = 0;
        if (still)
            for (int y = -16; y <= 16; ++y)
                for (int x = -16; x <= 16; ++x)
                    count += still->pixelColor(frame.center() + QPoint(x, y)) != QColor(250, 250, 250);
        return count;
    };
    ASSERT_TRUE(testing::waitUntil([&] { return differing(false) == 0; }, 10000)) << "the window never showed plain";
    EXPECT_GT(differing(true), 0) << "no pointer was drawn in";
    client.destroy(window);
}

TEST(ScreenshotCaptureX11Test, AScreenPast24MegapixelsIsRefusedBeforeGrabbing) {
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("Xvfb is needed (scripts/install-deps installs it).");
    QString name;
    for (int n = 270; n < 330 && name.isEmpty(); ++n)
        if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) && !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            name = QStringLiteral(":%1").arg(n);
    ASSERT_FALSE(name.isEmpty());
    QProcess server;
    server.setStandardOutputFile(QProcess::nullDevice());
    server.setStandardErrorFile(QProcess::nullDevice());
    server.start(QStringLiteral("Xvfb"), {name, QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("6000x5000x24"),
                                          QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    ASSERT_TRUE(server.waitForStarted(5000));
    ASSERT_TRUE(testing::waitUntil([&] { return QFile::exists(QStringLiteral("/tmp/.X11-unix/X") + name.mid(1)); }, 10000))
        << "the 6000 × 5000 server never started";
    {
        CaptureFixture f(name);
        // The socket appears before the server takes connections.
        ScreenshotCapture::Targets targets = std::unexpected(ScreenshotError{});
        ASSERT_TRUE(testing::waitUntil([&] { return (targets = f.capture.targetsNow()).has_value(); }, 10000))
            << "the 6000 × 5000 server never answered: " << targets.error().message.toStdString();
        ASSERT_TRUE(targets->front().isDisplay());
        const auto still = f.capture.grabNow(targets->front(), false);
        ASSERT_FALSE(still.has_value());
        EXPECT_EQ(still.error().kind, ScreenshotError::Kind::limit);
    }
    server.terminate();
    server.waitForFinished(5000);
}

} // namespace
} // namespace talvorn
