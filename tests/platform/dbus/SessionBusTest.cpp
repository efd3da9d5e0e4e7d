#include "platform/dbus/SessionBus.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QObject>
#include <gtest/gtest.h>

namespace talvorn::platform {
namespace {

bool ownsName(const QString& address, const QString& name) {
    const QString probe = QStringLiteral("session-bus-test-probe");
    bool owned = false;
    {
        QDBusConnection other = QDBusConnection::connectToBus(address, probe);
        owned = other.isConnected() && other.interface()->isServiceRegistered(name).value();
    }
    QDBusConnection::disconnectFromBus(probe);
    return owned;
}

// The bus killed and started again at its address: the next call goes out on a new connection, and a
// follower is told by itself (without a call of its own) and holds its name there again; one that
// stopped following is not told.
TEST(SessionBusTest, AfterTheBusCameBackItsFollowersAreToldAndCallsReachTheNewBus) {
    testing::PrivateSessionBus bus(true);
    if (bus.address.isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("dbus-daemon is not installed or did not start; scripts/install-deps installs it.");
    const std::shared_ptr<SessionBus> owner = SessionBus::of(bus.address);
    EXPECT_EQ(SessionBus::of(bus.address), owner) << "one owner per bus";
    const QString name = QStringLiteral("org.talvorn.SessionBusTest");
    ASSERT_TRUE(owner->connection().registerService(name));
    ASSERT_TRUE(ownsName(bus.address, name));
    const quint64 first = owner->generation();

    QObject context;
    int rejoined = 0;
    int dropped = 0;
    SessionBus::Following following = owner->follow(&context, [&](const QDBusConnection& fresh) {
        ++rejoined;
        EXPECT_TRUE(fresh.isConnected());
        EXPECT_TRUE(QDBusConnection(fresh).registerService(name));
    });
    SessionBus::Following gone = owner->follow(&context, [&](const QDBusConnection&) { ++dropped; });
    gone.reset();

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(bus.restart());
        EXPECT_TRUE(testing::waitUntil(
            [&] {
                QCoreApplication::processEvents();
                return rejoined == round && ownsName(bus.address, name);
            },
            3 * int(SessionBus::checkInterval.count()) + 5000))
            << "the follower told within a few checks, and its name held on the new bus";
        EXPECT_EQ(owner->generation(), first + quint64(round));
        EXPECT_TRUE(owner->isConnected());
    }
    EXPECT_EQ(dropped, 0) << "a follower that let go is not told";
}

// A bus nobody answers at: no connection, and no error beyond that; it is tried again on a later call.
TEST(SessionBusTest, AnUnreachableBusGivesAConnectionThatIsNotConnected) {
    const std::shared_ptr<SessionBus> owner = SessionBus::of(QStringLiteral("unix:path=/nonexistent/talvorn-bus"));
    EXPECT_FALSE(owner->isConnected());
    EXPECT_FALSE(owner->connection().isConnected());
    EXPECT_EQ(owner->generation(), 0u);
}

} // namespace
} // namespace talvorn::platform
