#include "platform/network/NetworkPathNetworkManager.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <gtest/gtest.h>

namespace talvorn::platform {
namespace {

using Link = NetworkPath::Link;

TEST(NetworkPathNetworkManager, TheLinkIsReadFromTheStateTypeAndMetering) {
    const auto props = [](QVariant state, QString type, uint metered = 2) {
        return QVariantMap{{"State", state}, {"PrimaryConnectionType", type}, {"Metered", metered}};
    };
    struct Case {
        const char* what;
        QVariantMap properties;
        Link link;
    };
    const QList<Case> cases{
        {"connected over Wi-Fi", props(70u, "802-11-wireless"), Link::wifi},
        {"wired, reaching only the local network", props(50u, "802-3-ethernet"), Link::ethernet},
        {"Wi-Fi the connection marks metered", props(70u, "802-11-wireless", 1), Link::hotspot},
        {"Wi-Fi guessed metered (a phone's hotspot)", props(70u, "802-11-wireless", 3), Link::hotspot},
        {"a mobile modem", props(70u, "gsm"), Link::hotspot},
        {"a bridge", props(70u, "bridge"), Link::other},
        {"connecting", props(40u, "802-11-wireless"), Link::none},
        {"asleep", props(10u, ""), Link::none},
        {"no state at all", QVariantMap{}, Link::none},
        {"a state that is not a number", props(QStringLiteral("up"), "802-3-ethernet"), Link::none},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NetworkPathNetworkManager::linkFrom(c.properties), c.link) << c.what;
}

// NetworkManager's main object as a stand-in on the test's session bus, under a name of its own. It
// answers the properties call itself: QtDBus keeps that interface for an exported object's own
// properties.
class StandInNetworkManager final : public QDBusVirtualObject {
public:
    QVariantMap properties;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != QLatin1String("org.freedesktop.DBus.Properties") ||
            message.member() != QLatin1String("GetAll"))
            return false;
        connection.send(message.createReply(QVariant::fromValue(properties)));
        return true;
    }
};

TEST(NetworkPathNetworkManager, AWatchReadsAtOnceAndAgainAfterEachChangeSignal) {
    if (!QDBusConnection::sessionBus().isConnected())
        TALVORN_SKIP_UNLESS_REQUIRED("No session bus (DBUS_SESSION_BUS_ADDRESS unset); `make test` starts one.");
    const QString service = QStringLiteral("org.talvorn.test.NetworkManager%1").arg(QCoreApplication::applicationPid());
    QDBusConnection server = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("stand-in-nm"));
    StandInNetworkManager manager;
    manager.properties = {{"State", 70u}, {"PrimaryConnectionType", "802-11-wireless"}, {"Metered", 2u}};
    ASSERT_TRUE(server.registerVirtualObject(QStringLiteral("/org/freedesktop/NetworkManager"), &manager));
    ASSERT_TRUE(server.registerService(service));

    NetworkPathNetworkManager path(QDBusConnection::sessionBus(), service);
    QList<NetworkPath::Reading> readings;
    auto watch = path.watch([&](const NetworkPath::Reading& reading) { readings.push_back(reading); });
    ASSERT_TRUE(watch);
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            QCoreApplication::processEvents();
            return !readings.isEmpty();
        },
        3000))
        << "waited for the first reading";
    EXPECT_EQ(readings.first().link, Link::wifi);

    manager.properties = {{"State", 20u}, {"PrimaryConnectionType", ""}, {"Metered", 0u}};
    QDBusMessage changed = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/NetworkManager"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("PropertiesChanged"));
    changed << QStringLiteral("org.freedesktop.NetworkManager") << QVariantMap{{"State", 20u}} << QStringList{};
    ASSERT_TRUE(server.send(changed));
    EXPECT_TRUE(testing::waitUntil(
        [&] {
            QCoreApplication::processEvents();
            return readings.size() >= 2 && readings.last().link == Link::none;
        },
        3000))
        << "waited for the reading after the change signal";

    watch.reset();
    server.unregisterService(service);
    QDBusConnection::disconnectFromBus(QStringLiteral("stand-in-nm"));
}

} // namespace
} // namespace talvorn::platform
