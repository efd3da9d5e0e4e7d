#include "platform/power/PowerHubFeedLinux.h"

#include "platform/power/PowerHub.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <gtest/gtest.h>

namespace talvorn::platform {
namespace {

qsizetype openDescriptors() {
    return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size();
}

// The application quits from inside the feed's own report (aboutToQuit), so the watch is stopped when
// no turn of the event loop is left to delete it: it must go with the feed.
TEST(PowerHubFeedLinuxTest, aWatchStoppedAfterTheLastTurnOfTheEventLoopGoesWithTheFeed) {
    const QString root = talvorn::testing::temporaryFolder();
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/sys/class/power_supply")));
    {
        // Whatever the event dispatcher opens on first use is opened before counting.
        PowerHubFeedLinux warmUp(PowerBuses{}, root);
        ASSERT_TRUE(warmUp.start());
        warmUp.stop();
        QCoreApplication::processEvents();
    }
    const qsizetype before = openDescriptors();
    {
        PowerHubFeedLinux feed(PowerBuses{}, root);
        ASSERT_TRUE(feed.start());
        EXPECT_GT(openDescriptors(), before) << "the wall clock's timer";
        feed.stop();
    }
    EXPECT_EQ(openDescriptors(), before) << "the stopped watch and its clock timer outlived the feed";

    // Stopped with turns left, it goes on the next one.
    PowerHubFeedLinux feed(PowerBuses{}, root);
    ASSERT_TRUE(feed.start());
    feed.stop();
    EXPECT_TRUE(talvorn::testing::waitUntil([&] { return openDescriptors() == before; }));
}

// logind's manager on the test's own bus, placing every caller in one session.
class SessionManagerStandIn final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    static inline const QString sessionPath = QStringLiteral("/org/freedesktop/login1/session/_31");

public Q_SLOTS:
    QDBusObjectPath GetSessionByPID(uint) { return QDBusObjectPath(sessionPath); }
};

TEST(PowerHubFeedLinuxTest, anotherSessionTakingTheSeatIsToldToTheSubscribersThatAsked) {
    talvorn::testing::PrivateSessionBus bus;
    if (bus.address.isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("dbus-daemon is not installed or did not start; scripts/install-deps installs it.");
    SessionManagerStandIn manager;
    QDBusConnection server = QDBusConnection::connectToBus(bus.address, QStringLiteral("test-session-logind"));
    ASSERT_TRUE(server.registerObject(QStringLiteral("/org/freedesktop/login1"), &manager, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(server.registerService(QStringLiteral("org.freedesktop.login1")));
    {
        const auto hub = std::make_shared<PowerHub>(
            std::make_unique<PowerHubFeedLinux>(PowerBuses{bus.address, bus.address}, QStringLiteral("/nonexistent")),
            &PowerHubFeedLinux::wallOffset);
        const auto events = hub->subscribe(PowerHub::Subscriber::microphone, QStringLiteral("Put the mute back"));
        int told = 0;
        events->setOnSessionInactive([&told] { ++told; });
        ASSERT_TRUE(events->start());
        const auto announce = [&](bool active) {
            QDBusMessage signal = QDBusMessage::createSignal(SessionManagerStandIn::sessionPath,
                                                             QStringLiteral("org.freedesktop.DBus.Properties"),
                                                             QStringLiteral("PropertiesChanged"));
            signal << QStringLiteral("org.freedesktop.login1.Session")
                   << QVariantMap{{QStringLiteral("Active"), active}} << QStringList();
            server.send(signal);
        };
        // The session is looked up once the feed is attached; announce until it listens.
        EXPECT_TRUE(talvorn::testing::waitUntil([&] {
            announce(false);
            QCoreApplication::processEvents();
            return told > 0;
        }, 15'000)) << "an inactive session was not told";
        // Announcements still on their way land before the count is taken.
        talvorn::testing::waitUntil([] { return false; }, 500);
        const int before = told;
        announce(true);
        talvorn::testing::waitUntil([] { return false; }, 200);
        EXPECT_EQ(told, before) << "becoming active again is no news";
    }
    server.unregisterService(QStringLiteral("org.freedesktop.login1"));
    QDBusConnection::disconnectFromBus(QStringLiteral("test-session-logind"));
}

} // namespace
} // namespace talvorn::platform

#include "PowerHubFeedLinuxTest.moc"
