/*
 * Checks how DoNotDisturbDBus maps a desktop name to a backend and then reads and follows that
 * desktop's Do Not Disturb state over D-Bus. The tests export fake Plasma and Xfce objects on a
 * private session bus through a server connection, while the object under test gets only the bus
 * address and reaches them as a separate client. Change signals are sent by hand, and becomes()
 * waits for isOn() to arrive at true, false or nullopt. The bus tests skip themselves when the
 * private bus has no address.
 */
#include "platform/focus/DoNotDisturbDBus.h"

#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QUuid>
#include <gtest/gtest.h>

namespace talvorn::platform {
namespace {

using talvorn::testing::waitUntil;

// Plasma's notification service as far as Do Not Disturb goes.
class PlasmaNotifications final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
    Q_PROPERTY(bool Inhibited READ inhibited)
public:
    bool inhibited() const { return on; }
    bool on = true;
};

// xfconfd with the notification daemon's channel.
class Xfconf final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.xfce.Xfconf")
public Q_SLOTS:
    QDBusVariant GetProperty(const QString& channel, const QString& property) {
        // Only this exact pair answers with a boolean; a query for another channel or property
        // gets a string, so asking for the wrong setting does not come back as a plain false.
        if (channel == QLatin1String("xfce4-notifyd") && property == QLatin1String("/do-not-disturb"))
            return QDBusVariant(false);
        return QDBusVariant(QStringLiteral("something else"));
    }
};

QDBusConnection connect(const QString& address) {
    // Qt hands back the existing connection when a name is reused, so a fresh UUID gives each call
    // its own connection, even to an address used before.
    return QDBusConnection::connectToBus(address, QUuid::createUuid().toString(QUuid::WithoutBraces));
}

// Plasma's service as it comes on a bus: its object and its name on `server`.
bool servePlasma(QDBusConnection& server, PlasmaNotifications& plasma) {
    // The object goes up before the name: a client that reacts to the name appearing finds the
    // property ready to read.
    return server.registerObject("/org/freedesktop/Notifications", &plasma, QDBusConnection::ExportAllProperties) &&
           server.registerService("org.freedesktop.Notifications");
}

// Plasma telling that Do Not Disturb switched.
bool sendInhibited(const QDBusConnection& server, bool on) {
    QDBusMessage changed = QDBusMessage::createSignal("/org/freedesktop/Notifications",
                                                      "org.freedesktop.DBus.Properties", "PropertiesChanged");
    // PropertiesChanged carries the interface, the changed values and the names of invalidated
    // properties; the last list is empty because the new value travels in the map.
    changed << QStringLiteral("org.freedesktop.Notifications") << QVariantMap{{"Inhibited", on}} << QStringList();
    return server.send(changed);
}

bool becomes(const DoNotDisturb& dnd, std::optional<bool> expected) {
    // Compares optionals, so nullopt (unreadable) and false (off) are different results to wait
    // for.
    return waitUntil([&] { return dnd.isOn() == expected; }, 5000);
}

TEST(DoNotDisturbDBus, TheDesktopIsToldByItsCurrentDesktopName) {
    using Desktop = DoNotDisturbDBus::Desktop;
    EXPECT_EQ(DoNotDisturbDBus::fromCurrentDesktop("KDE"), Desktop::plasma);
    // The name is a colon-separated list, and the match here is its second entry.
    EXPECT_EQ(DoNotDisturbDBus::fromCurrentDesktop("ubuntu:XFCE"), Desktop::xfce);
    EXPECT_EQ(DoNotDisturbDBus::fromCurrentDesktop("ubuntu:GNOME"), std::nullopt);
    EXPECT_EQ(DoNotDisturbDBus::fromCurrentDesktop(""), std::nullopt);
}

TEST(DoNotDisturbDBus, PlasmasInhibitedIsReadAndFollowed) {
    testing::PrivateSessionBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed.";
    // Created before the service exists, so the later true shows that the arrival of the name was
    // noticed.
    DoNotDisturbDBus dnd(DoNotDisturbDBus::Desktop::plasma, bus.address);
    EXPECT_EQ(dnd.isOn(), std::nullopt) << "no service yet";

    QDBusConnection server = connect(bus.address);
    PlasmaNotifications plasma;
    ASSERT_TRUE(servePlasma(server, plasma));
    ASSERT_TRUE(becomes(dnd, true)) << "read when the service came";

    // plasma.on is still true, so reading the property again would give true; false can only come
    // from the signal's own value.
    ASSERT_TRUE(sendInhibited(server, false));
    EXPECT_TRUE(becomes(dnd, false)) << "the change signal, no poll";

    server.unregisterService("org.freedesktop.Notifications");
    EXPECT_TRUE(becomes(dnd, std::nullopt)) << "gone: unreadable";
}

// The session's bus killed and started again, Plasma's service with it: the state is read and its
// changes followed on the new bus, with nothing asked of the user.
TEST(DoNotDisturbDBus, AfterTheSessionBusCameBackTheStateIsReadAndFollowedThere) {
    testing::PrivateSessionBus bus(true);
    if (bus.address.isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed.";
    DoNotDisturbDBus dnd(DoNotDisturbDBus::Desktop::plasma, bus.address);
    PlasmaNotifications plasma;
    // One dnd lives through both rounds: round 0 uses the bus as first started, round 1 the
    // restarted one. Round 0 ends on false, so the true awaited in round 1 needs a new read.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        QDBusConnection server = connect(bus.address);
        plasma.on = true;
        ASSERT_TRUE(servePlasma(server, plasma));
        ASSERT_TRUE(becomes(dnd, true)) << "read on the bus as it is now";
        ASSERT_TRUE(sendInhibited(server, false));
        EXPECT_TRUE(becomes(dnd, false)) << "the change signal followed";
        QDBusConnection::disconnectFromBus(server.name());
        if (round == 0) {
            ASSERT_TRUE(bus.restart());
        }
    }
}

TEST(DoNotDisturbDBus, XfcesSettingIsReadAndFollowed) {
    testing::PrivateSessionBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed.";
    QDBusConnection server = connect(bus.address);
    Xfconf xfconf;
    ASSERT_TRUE(server.registerObject("/org/xfce/Xfconf", &xfconf, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(server.registerService("org.xfce.Xfconf"));
    // The reverse order of the Plasma test: the service is already there, so this covers the read
    // at start-up.
    DoNotDisturbDBus dnd(DoNotDisturbDBus::Desktop::xfce, bus.address);
    ASSERT_TRUE(becomes(dnd, false));

    const auto signal = [&](const char* member, const QString& channel, std::optional<bool> value) {
        QDBusMessage message = QDBusMessage::createSignal("/org/xfce/Xfconf", "org.xfce.Xfconf", member);
        message << channel << QStringLiteral("/do-not-disturb");
        // Without a value the message ends after channel and property, the form PropertyRemoved is
        // sent in below.
        if (value)
            message << QVariant::fromValue(QDBusVariant(*value));
        return server.send(message);
    };
    ASSERT_TRUE(signal("PropertyChanged", "xfce4-panel", true));
    // This wait is meant to run out: the state is false beforehand, so a signal accepted from the
    // wrong channel would show as true.
    EXPECT_FALSE(waitUntil([&] { return dnd.isOn() == true; }, 300)) << "another channel's setting";
    ASSERT_TRUE(signal("PropertyChanged", "xfce4-notifyd", true));
    EXPECT_TRUE(becomes(dnd, true)) << "the change signal, no poll";
    ASSERT_TRUE(signal("PropertyRemoved", "xfce4-notifyd", std::nullopt));
    EXPECT_TRUE(becomes(dnd, false)) << "reset to the default";
}

} // namespace
} // namespace talvorn::platform

#include "DoNotDisturbDBusTest.moc"
