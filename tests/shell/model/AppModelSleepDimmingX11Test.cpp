#include "TALVORN/devices/displays/DisplayInventoryController.h"
#include "TALVORN/devices/displays/SoftwareDimmingController.h"
#include "platform/displays/DisplayServerRandr.h"
#include "platform/power/Power.h"
#include "platform/power/PowerHub.h"
#include "platform/power/PowerHubFeedLinux.h"
#include "platform/windows/WindowSystemXcb.h"
#include "platform/x11/Compositing.h"
#include "platform/x11/XcbEventDispatcher.h"
#include "tests/power/keepawake/PowerTestFixture.h"
#include "tests/shell/model/AppModelTestSupport.h"
#include "tests/support/OtherXClient.h"
#include "tests/support/PrivateSessionBus.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace talvorn::testing {
namespace {

constexpr const char* childMarker = "TALVORN_SLEEP_DIMMING_X11_CHILD";
// A bus round trip can take seconds while the whole suite runs at once under the sanitizers.
constexpr int busWaitMs = 15'000;

const QString login1 = QStringLiteral("org.freedesktop.login1");

// logind's manager on the test's bus: Inhibit hands out the write end of a pipe and keeps the read end,
// which reports the hang-up once the caller let go of its delay lock.
class Login1StandIn final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    ~Login1StandIn() override {
        if (m_lock >= 0)
            ::close(m_lock);
    }
    bool lockHeld() const {
        if (m_lock < 0)
            return false;
        pollfd entry{m_lock, POLLIN, 0};
        return ::poll(&entry, 1, 0) == 0;
    }
    QString why;

public Q_SLOTS:
    QDBusUnixFileDescriptor Inhibit(const QString&, const QString&, const QString& reason, const QString&) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return {};
        if (m_lock >= 0)
            ::close(m_lock);
        m_lock = ends[0];
        why = reason;
        QDBusUnixFileDescriptor handed(ends[1]);
        ::close(ends[1]);
        return handed;
    }

private:
    int m_lock = -1;
};

QList<QWidget*> overlays() {
    QList<QWidget*> found;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QStringLiteral("softwareDimmingOverlay") && widget->isVisible())
            found.append(widget);
    }
    return found;
}

// Whether the window still exists and is mapped on the server, as another client sees it.
bool viewable(OtherXClient& client, xcb_window_t window) {
    xcb_connection_t* c = client.connection();
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    const bool shown = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    return shown;
}

// The whole program's path from a system sleep to the screen: logind's PrepareForSleep on a bus of
// the test's own, the power hub's feed and its "displays" channel, the model's wiring, the dimming
// controller and the real overlays on the X server under a compositing manager.
class AppModelSleepDimmingX11Child : public AppModelTest {};

TEST(AppModelSleepDimmingX11Test, ASystemSleepClearsTheDimmedScreensEndToEnd) {
    TALVORN_REQUIRE_X_SERVER();
    if (qEnvironmentVariableIsSet(childMarker))
        GTEST_SKIP() << "this is the child's run";
    runOnXcbInAChild(childMarker, QStringLiteral("AppModelSleepDimmingX11Child.*"));
}

TEST_F(AppModelSleepDimmingX11Child, PrepareForSleepRemovesEveryOverlayAndSaysWhy) {
    if (!qEnvironmentVariableIsSet(childMarker))
        GTEST_SKIP() << "runs in the child process of AppModelSleepDimmingX11Test, on the xcb platform";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const QString compositor = QStandardPaths::findExecutable(QStringLiteral("xcompmgr"));
    if (compositor.isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("xcompmgr is needed (scripts/install-deps installs it).");
    PrivateSessionBus bus;
    if (bus.address.isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("dbus-daemon is not installed or did not start; scripts/install-deps installs it.");

    // logind's name on the test's bus, so the feed takes its signals for logind's own.
    Login1StandIn standIn;
    QDBusConnection logind = QDBusConnection::connectToBus(bus.address, QStringLiteral("test-sleep-dimming-logind"));
    ASSERT_TRUE(logind.registerObject(QStringLiteral("/org/freedesktop/login1"), &standIn,
                                      QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(logind.registerService(login1));
    const auto prepareForSleep = [&](bool start) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                         login1 + QStringLiteral(".Manager"),
                                                         QStringLiteral("PrepareForSleep"));
        signal << start;
        ASSERT_TRUE(logind.send(signal));
    };

    QProcess manager;
    if (!platform::compositorRunning()) {
        manager.start(compositor, {});
        ASSERT_TRUE(manager.waitForStarted(5000));
        ASSERT_TRUE(waitUntil([] { return platform::compositorRunning(); }, 5000))
            << "waited for xcompmgr to own the compositing selection";
    }

    auto x = platform::XcbEventDispatcher::open(*xDisplay());
    ASSERT_TRUE(x.has_value());
    PowerFakes fakes;
    fakes.power.subscribe(std::make_shared<platform::PowerHub>(
        std::make_unique<platform::PowerHubFeedLinux>(platform::PowerBuses{bus.address, bus.address},
                                                      QStringLiteral("/nonexistent")),
        &platform::PowerHubFeedLinux::wallOffset));
    platform.power = std::make_unique<platform::Power>(std::move(fakes.power));
    platform.displayServer = std::make_unique<platform::DisplayServerRandr>();
    platform.windowSystem = std::make_unique<platform::WindowSystemXcb>(*x, nullptr);
    saveEnabled({QStringLiteral("DISPLAYS")});
    auto model = makeModel();
    DisplayInventoryController* displays = model->displays();
    ASSERT_NE(displays, nullptr);
    ASSERT_TRUE(displays->isEnabled());
    SoftwareDimmingController& dimming = displays->dimming();

    // The user reads the displays, keeps 40 % on the screen, then tries 60 % over it.
    ASSERT_TRUE(displays->refresh());
    ASSERT_TRUE(waitUntil([&] { return !displays->isReading() && displays->snapshot().has_value(); }, busWaitMs))
        << "waited for the display inventory";
    ASSERT_FALSE(displays->snapshot()->displays.isEmpty());
    const DisplayInventoryRecord record = displays->snapshot()->displays.first();
    dimming.startPreview(record, 40, displays->isStale());
    ASSERT_TRUE(dimming.preview().has_value()) << dimming.message().value_or(QString()).toStdString();
    dimming.keepPreview(dimming.preview()->id);
    ASSERT_EQ(dimming.levels().value(record.displayID).percent, 40);
    dimming.startPreview(record, 60, displays->isStale());
    ASSERT_TRUE(dimming.preview().has_value()) << dimming.message().value_or(QString()).toStdString();
    ASSERT_EQ(overlays().size(), 1);
    QWidget* overlay = overlays().first();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(overlay));
    const auto window = xcb_window_t(overlay->winId());
    OtherXClient user;
    ASSERT_TRUE(waitUntil([&] { return viewable(user, window); }, 3000)) << "waited for the overlay on the server";

    // The feed asks for its delay lock after it watches PrepareForSleep, on the same connection: once
    // the lock is held, the bus delivers the signal to it.
    ASSERT_TRUE(waitUntil([&] { return standIn.lockHeld(); }, busWaitMs)) << "waited for the delay lock";
    EXPECT_TRUE(standIn.why.contains(QStringLiteral("Clear software dimming"))) << standIn.why.toStdString();
    prepareForSleep(true);
    ASSERT_TRUE(waitUntil([&] { return !standIn.lockHeld(); }, busWaitMs)) << "waited for the sleep to be let go";
    EXPECT_FALSE(dimming.hasActiveDimming()) << "cleared before the system was let go";
    EXPECT_TRUE(overlays().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return !viewable(user, window); }, 3000)) << "the overlay window left the screen";
    EXPECT_TRUE(dimming.levels().isEmpty()) << "the kept amount is forgotten too";
    EXPECT_EQ(dimming.message().value_or(QString()).toStdString(),
              "The session became inactive. Software dimming was cleared and will not resume automatically.");

    model.reset();
    logind.unregisterService(login1);
    QDBusConnection::disconnectFromBus(QStringLiteral("test-sleep-dimming-logind"));
    if (manager.state() != QProcess::NotRunning) {
        manager.terminate();
        manager.waitForFinished(3000);
    }
}

} // namespace
} // namespace talvorn::testing

#include "AppModelSleepDimmingX11Test.moc"
