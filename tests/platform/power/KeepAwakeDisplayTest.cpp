// The display kept on by a keep-awake lock on a plain X11 desktop (no screen saver or session manager
// on the bus): the X server's own screen saver, as Xvfb runs it, against logind as python3-dbusmock
// serves it on a private bus.

#include "platform/power/DisplayAwakeXcb.h"
#include "platform/power/KeepAwakeLogind.h"
#include "platform/x11/XcbEventDispatcher.h"
#include "tests/quorvel/support/DBusMock.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QUuid>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <sys/socket.h>
#include <xcb/screensaver.h>

namespace talvorn::platform {
namespace {

// A client of its own that sets the server's screen saver to blank after one idle second and reads
// whether it is on; the server's settings are put back as they were when it goes.
class ScreenSaverProbe final {
public:
    explicit ScreenSaverProbe(const QString& display)
        : m_connection(xcb_connect(qPrintable(display), nullptr)) {
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const std::unique_ptr<xcb_get_screen_saver_reply_t, decltype(&std::free)> saved(
            xcb_get_screen_saver_reply(m_connection, xcb_get_screen_saver(m_connection), nullptr), &std::free);
        if (saved)
            m_saved = *saved;
        xcb_set_screen_saver(m_connection, 1, 0, XCB_BLANKING_PREFERRED, XCB_EXPOSURES_ALLOWED);
        xcb_force_screen_saver(m_connection, XCB_SCREEN_SAVER_RESET);
        xcb_flush(m_connection);
    }
    ~ScreenSaverProbe() {
        if (!xcb_connection_has_error(m_connection)) {
            xcb_set_screen_saver(m_connection, m_saved.timeout, m_saved.interval, m_saved.prefer_blanking,
                                 m_saved.allow_exposures);
            xcb_force_screen_saver(m_connection, XCB_SCREEN_SAVER_RESET);
            xcb_flush(m_connection);
        }
        xcb_disconnect(m_connection);
    }
    ScreenSaverProbe(const ScreenSaverProbe&) = delete;
    ScreenSaverProbe& operator=(const ScreenSaverProbe&) = delete;

    bool isOn() const {
        const std::unique_ptr<xcb_screensaver_query_info_reply_t, decltype(&std::free)> info(
            xcb_screensaver_query_info_reply(m_connection, xcb_screensaver_query_info(m_connection, m_root), nullptr),
            &std::free);
        return info && info->state == XCB_SCREENSAVER_STATE_ON;
    }
    // Whether the saver comes on within `milliseconds` of idle; the event loop turns meanwhile.
    bool comesOnWithin(int milliseconds) const { return testing::waitUntil([this] { return isOn(); }, milliseconds); }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    xcb_get_screen_saver_reply_t m_saved{};
};

class KeepAwakeDisplayTest : public ::testing::Test {
protected:
    void TearDown() override { quorvel::testing::stopDBusMock(m_mock); }

    // logind's stand-in on the private bus; false (skipped or failed) when it cannot run.
    bool startLogind() {
        const QString python = quorvel::testing::pythonWithDBusMock();
        if (python.isEmpty() || m_bus.address.isEmpty()) {
            skipOrFail("python3-dbusmock or dbus-daemon is missing; scripts/install-deps installs them.");
            return false;
        }
        quorvel::testing::startDBusMock(m_mock, python, m_bus.address, QStringLiteral("logind"));
        const QString name = QStringLiteral("logind-probe-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        const bool up = testing::waitUntil(
            [&] {
                const QDBusConnection bus = QDBusConnection::connectToBus(m_bus.address, name);
                return bus.isConnected() &&
                       bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.login1")).value();
            },
            20000);
        QDBusConnection::disconnectFromBus(name);
        EXPECT_TRUE(up) << "dbusmock's logind did not come up: " << m_mock.readAllStandardError().toStdString();
        return up;
    }

    testing::PrivateSessionBus m_bus;
    QProcess m_mock;

private:
    void skipOrFail(const char* reason) { TALVORN_SKIP_UNLESS_REQUIRED(reason); }
};

TEST_F(KeepAwakeDisplayTest, aLockThatKeepsTheDisplayOnHoldsTheXScreenSaverOffUntilItGoes) {
    TALVORN_REQUIRE_X_SERVER();
    if (!startLogind())
        return;
    const QString display = *testing::xDisplay();
    auto x = XcbEventDispatcher::open(display);
    ASSERT_TRUE(x.has_value());
    KeepAwakeLogind keepAwake(PowerBuses{m_bus.address, m_bus.address}, std::make_unique<DisplayAwakeXcb>(*x));
    const ScreenSaverProbe saver(display);
    ASSERT_TRUE(saver.comesOnWithin(4000)) << "the server's saver blanks after a second of idle";

    ASSERT_TRUE(keepAwake.begin(true)) << "logind's stand-in grants the lock";
    // The lock's reset reaches the server on the lock's own connection; the probe asks on another.
    EXPECT_TRUE(testing::waitUntil([&] { return !saver.isOn(); }, 1000)) << "the blanked screen comes back as the session begins";
    EXPECT_FALSE(saver.comesOnWithin(3000)) << "the screen stays on while the lock holds it";

    // The session goes on without the display: the screen may blank again.
    ASSERT_TRUE(keepAwake.begin(false));
    EXPECT_TRUE(saver.comesOnWithin(4000)) << "a system-only lock lets the screen blank";

    ASSERT_TRUE(keepAwake.begin(true));
    ASSERT_FALSE(saver.comesOnWithin(2500));
    // A lock replaced by another that keeps the display on too holds it on throughout.
    ASSERT_TRUE(keepAwake.begin(true));
    EXPECT_FALSE(saver.comesOnWithin(2500)) << "the new hold was taken before the old one went";
    keepAwake.end();
    EXPECT_TRUE(saver.comesOnWithin(4000)) << "the saver returns once the session ends";
}

// The server drops a client's suspend when its connection closes, which is all a crash or a kill leaves
// behind.
TEST_F(KeepAwakeDisplayTest, aHoldEndsWithTheConnectionThatTookIt) {
    TALVORN_REQUIRE_X_SERVER();
    const QString display = *testing::xDisplay();
    const ScreenSaverProbe saver(display);
    std::unique_ptr<DisplayAwake::Hold> hold;
    {
        auto x = XcbEventDispatcher::open(display);
        ASSERT_TRUE(x.has_value());
        DisplayAwakeXcb displayAwake(*x);
        hold = displayAwake.hold();
        ASSERT_NE(hold, nullptr);
        ASSERT_FALSE(saver.comesOnWithin(2500));
        // What a killed process leaves: its socket closed, its hold never let go.
        ::shutdown(xcb_get_file_descriptor((*x)->get()), SHUT_RDWR);
        EXPECT_TRUE(saver.comesOnWithin(4000)) << "the server let go of the closed connection's suspend";
    }
    hold.reset();
}

} // namespace
} // namespace talvorn::platform
