// The call controls' keys on a real X server with its window manager: typed into the call's own
// window while it is in front, and never into a window that took the front just before the key.
#include "TALVORN/island/controller/CallWatch.h"
#include "platform/input/InjectionLedger.h"
#include "platform/input/KeySenderXtest.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/windows/WindowSystemXcb.h"
#include "platform/x11/XcbEventDispatcher.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace talvorn {
namespace {

constexpr const char* childMarker = "TALVORN_CALL_KEYS_X11_CHILD";

// A top-level window of its own X connection that counts the key presses reaching it.
class KeyCountingWindow final {
public:
    explicit KeyCountingWindow(const char* title, int x)
        : m_connection(xcb_connect(testing::xDisplay()->toLocal8Bit().constData(), nullptr)) {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        id = xcb_generate_id(m_connection);
        const uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_KEY_PRESS};
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, id, screen->root, int16_t(x), 100, 300, 200, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK,
                          values);
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            uint32_t(std::strlen(title)), title);
        xcb_map_window(m_connection, id);
        xcb_flush(m_connection);
    }
    ~KeyCountingWindow() { xcb_disconnect(m_connection); }
    KeyCountingWindow(const KeyCountingWindow&) = delete;
    KeyCountingWindow& operator=(const KeyCountingWindow&) = delete;

    // Reads what arrived; returns the key presses among it (with `held`, those made while it was held:
    // the Alt key's own press is one too).
    int readPresses(quint16 held = 0) {
        int presses = 0;
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            if ((event->response_type & 0x7f) == XCB_KEY_PRESS &&
                (reinterpret_cast<xcb_key_press_event_t*>(event)->state & held) == held)
                ++presses;
            std::free(event);
        }
        return presses;
    }

    xcb_window_t id = 0;

private:
    xcb_connection_t* m_connection;
};

// The call application: another process, so that the window system names another owner for it.
TEST(CallKeysX11Child, CallWindow) {
    TALVORN_REQUIRE_X_SERVER();
    if (!qEnvironmentVariableIsSet(childMarker))
        GTEST_SKIP() << "runs as the call application of CallKeysX11Test";
    KeyCountingWindow window("Call", 80);
    std::printf("window %u\n", window.id);
    std::fflush(stdout);
    QElapsedTimer alive;
    alive.start();
    while (alive.elapsed() < 30000) {
        for (int presses = window.readPresses(XCB_MOD_MASK_1); presses > 0; --presses)
            std::printf("key\n");
        std::fflush(stdout);
        QThread::msleep(5);
    }
}

TEST(CallKeysX11Test, TheKeyReachesTheCallOnlyWhileItsWindowIsInFront) {
    TALVORN_REQUIRE_X_SERVER();
    auto x = platform::XcbEventDispatcher::open(*testing::xDisplay());
    ASSERT_TRUE(x.has_value());
    platform::WindowSystemXcb windows(*x, nullptr);
    auto keys = platform::KeySenderXtest::open(std::make_shared<platform::InjectionLedger>(), *testing::xDisplay());
    ASSERT_TRUE(keys && keys->canPostKeys());

    QProcess call;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childMarker), QStringLiteral("1"));
    call.setProcessEnvironment(environment);
    call.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=CallKeysX11Child.*")});
    QByteArray said;
    const auto heard = [&](const QByteArray& what) {
        said += call.readAllStandardOutput();
        return said.count(what);
    };
    ASSERT_TRUE(testing::waitUntil([&] { return heard("window ") > 0; }, 10000)) << "waited for the call's window";
    const qsizetype at = said.indexOf("window ") + 7;
    const auto callWindow = quint32(said.mid(at, said.indexOf('\n', at) - at).toUInt());

    KeyCountingWindow editor("Editor", 500);
    ASSERT_TRUE(testing::waitUntil([&] { return windows.activeWindow() == editor.id; }, 5000))
        << "waited for the editor to take the front";

    platform::FakeContinuousClock clock;
    CallWatch watch(clock, CallWatch::Sources{{}, {}, &windows, keys.get()});
    const IslandCall zoom{QStringLiteral("us.zoom.Zoom"), QStringLiteral("Zoom"), qint32(call.processId()), {}};
    const CallShortcut mute{QStringLiteral("a"), platform::KeyModifiers(platform::KeyModifier::alt)};
    const auto bringsTheCallForward = [&] {
        watch.send(mute, zoom);
        EXPECT_TRUE(testing::waitUntil([&] { return windows.activeWindow() == callWindow; }, 5000))
            << "waited for the call's window to come forward";
        // The check that the call is in front passes; the key waits a moment before it is typed.
        clock.advance(CallWatch::frontCheckInterval);
    };

    bringsTheCallForward();
    (void)windows.activate(editor.id);
    ASSERT_TRUE(testing::waitUntil([&] { return windows.activeWindow() == editor.id; }, 5000))
        << "waited for the editor to take the front again";
    clock.advance(CallWatch::beforeTyping);
    EXPECT_EQ(watch.pendingSends(), 0);

    bringsTheCallForward();
    clock.advance(CallWatch::beforeTyping);
    EXPECT_EQ(watch.pendingSends(), 0);
    EXPECT_TRUE(testing::waitUntil([&] { return heard("key\n") >= 1; }, 5000)) << "waited for Alt+A in the call";
    // Events reach each client in the server's order: a key typed while the editor was in front would
    // have come before this one.
    QThread::msleep(100);
    EXPECT_EQ(heard("key\n"), 1) << "Alt+A reached the call once, for the press made while it was in front";
    EXPECT_EQ(editor.readPresses(), 0) << "the editor took the front before the key: nothing was typed into it";

    call.kill();
    EXPECT_TRUE(call.state() == QProcess::NotRunning || call.waitForFinished(5000));
}

} // namespace
} // namespace talvorn
