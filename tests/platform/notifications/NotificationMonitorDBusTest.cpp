#include "platform/notifications/NotificationMonitorDBus.h"

#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QUuid>

namespace talvorn::platform {
namespace {

using talvorn::testing::waitUntil;

// A notification service of our own on its own connection: Notify answers 7, 8, …; closing sends
// NotificationClosed.
class MonitoredServer final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit MonitoredServer(QDBusConnection connection)
        : m_connection(std::move(connection)) {}

public Q_SLOTS:
    uint Notify(const QString&, uint, const QString&, const QString&, const QString&, const QStringList&,
                const QVariantMap&, int) {
        return m_next++;
    }
    void CloseNotification(uint id) {
        QDBusMessage closed = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                         QStringLiteral("org.freedesktop.Notifications"),
                                                         QStringLiteral("NotificationClosed"));
        closed << id << 3u;
        m_connection.send(closed);
    }

private:
    QDBusConnection m_connection;
    uint m_next = 7;
};

// Another program's service whose answers carry a secret.
class KeyringStandIn final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.example.Keyring")
public Q_SLOTS:
    QString GetSecret(const QString&) { return QStringLiteral("hunter2"); }
};

QDBusConnection connect(const QString& address) {
    return QDBusConnection::connectToBus(address, QUuid::createUuid().toString(QUuid::WithoutBraces));
}

// Everything here answers on this thread, so a call waits with the event loop running.
QDBusMessage callAndWait(QDBusConnection& connection, const QDBusMessage& message) {
    QDBusPendingCall pending = connection.asyncCall(message, 5000);
    EXPECT_TRUE(waitUntil([&] { return pending.isFinished(); }, 6000)) << "an answer";
    return pending.reply();
}

QDBusMessage notify(const QString& app, const QString& summary, const QString& body, const QVariantMap& hints) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    call << app << 0u << QString() << summary << body << QStringList() << hints << -1;
    return call;
}

TEST(NotificationMonitorDBus, ANotificationAnotherProgramPostsIsReadWithTheServicesIdAndCanBeClosed) {
    testing::PrivateSessionBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed.";
    QDBusConnection serverBus = connect(bus.address);
    MonitoredServer server(serverBus);
    ASSERT_TRUE(serverBus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                                         QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(serverBus.registerService(QStringLiteral("org.freedesktop.Notifications")));
    QDBusConnection keyringBus = connect(bus.address);
    KeyringStandIn keyring;
    ASSERT_TRUE(keyringBus.registerObject(QStringLiteral("/keyring"), &keyring, QDBusConnection::ExportAllSlots));
    QDBusConnection client = connect(bus.address);

    NotificationMonitorDBus monitor(bus.address);
    QList<NotificationMonitor::Event> events;
    const auto watch = monitor.watch([&](const NotificationMonitor::Event& event) { events.append(event); });
    ASSERT_TRUE(waitUntil([&] { return !events.isEmpty(); }, 5000)) << "the monitor coming up";
    ASSERT_TRUE(std::holds_alternative<NotificationMonitor::Ready>(events.takeFirst()));

    // Another program's exchange with its own service, secret and all, never reaches the monitor.
    const quint64 before = monitor.receivedMessages();
    for (int i = 0; i < 3; ++i) {
        const QDBusMessage reply = callAndWait(client, QDBusMessage::createMethodCall(
            keyringBus.baseService(), QStringLiteral("/keyring"), QStringLiteral("org.example.Keyring"),
            QStringLiteral("GetSecret")) << QStringLiteral("mail"));
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage);
    }
    const QDBusMessage answered =
        callAndWait(client, notify(QStringLiteral("chat-bin"), QStringLiteral("Anna"), QStringLiteral("See <b>you</b>"),
                           {{QStringLiteral("desktop-entry"), QStringLiteral("org.example.Chat")},
                            {QStringLiteral("category"), QStringLiteral("im.received")},
                            {QStringLiteral("urgency"), QVariant::fromValue(uchar(1))}}));
    ASSERT_EQ(answered.type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(waitUntil([&] { return !events.isEmpty(); }, 5000)) << "the notification";
    EXPECT_EQ(monitor.receivedMessages() - before, 2u) << "the Notify call and its answer, nothing else";

    NotificationMonitor::Posted expected;
    expected.id = QStringLiteral("7");
    expected.appName = QStringLiteral("chat-bin");
    expected.desktopEntry = QStringLiteral("org.example.Chat");
    expected.summary = QStringLiteral("Anna");
    expected.body = QStringLiteral("See <b>you</b>");
    expected.category = QStringLiteral("im.received");
    expected.closable = true;
    ASSERT_TRUE(std::holds_alternative<NotificationMonitor::Posted>(events.first()));
    EXPECT_EQ(std::get<NotificationMonitor::Posted>(events.takeFirst()), expected);

    // A call that wants no answer (QtDBus's send) is told at once, without an id, not closable.
    ASSERT_TRUE(client.send(notify(QStringLiteral("tool"), QStringLiteral("Done"), {}, {})));
    ASSERT_TRUE(waitUntil([&] { return !events.isEmpty(); }, 5000)) << "the notification without answer";
    ASSERT_TRUE(std::holds_alternative<NotificationMonitor::Posted>(events.first()));
    const auto quiet = std::get<NotificationMonitor::Posted>(events.takeFirst());
    EXPECT_EQ(quiet.summary, "Done");
    EXPECT_EQ(quiet.id, QString());
    EXPECT_FALSE(quiet.closable);

    std::optional<bool> closed;
    monitor.close(QStringLiteral("7"), [&](bool done) { closed = done; });
    ASSERT_TRUE(waitUntil([&] { return closed.has_value() && !events.isEmpty(); }, 5000)) << "the close and its signal";
    EXPECT_TRUE(*closed);
    bool sawClosed = false;
    for (const NotificationMonitor::Event& event : events)
        sawClosed = sawClosed || event == NotificationMonitor::Event(NotificationMonitor::Closed{QStringLiteral("7")});
    EXPECT_TRUE(sawClosed);

    std::optional<bool> refused;
    monitor.close(QStringLiteral("not a number"), [&](bool done) { refused = done; });
    EXPECT_EQ(refused, false);
}

TEST(NotificationMonitorDBus, TheServiceChangingHandsLosesTheWatch) {
    testing::PrivateSessionBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed.";
    NotificationMonitorDBus monitor(bus.address);
    QList<NotificationMonitor::Event> events;
    const auto watch = monitor.watch([&](const NotificationMonitor::Event& event) { events.append(event); });
    ASSERT_TRUE(waitUntil([&] { return !events.isEmpty(); }, 5000));
    ASSERT_TRUE(std::holds_alternative<NotificationMonitor::Ready>(events.takeFirst()));

    // Without a service a posted notification is told without an id, as no answer can come.
    QDBusConnection client = connect(bus.address);
    QDBusMessage call = notify(QStringLiteral("chat-bin"), QStringLiteral("Hi"), {}, {});
    call.setAutoStartService(false);
    client.asyncCall(call);
    ASSERT_TRUE(waitUntil([&] { return !events.isEmpty(); }, 5000));
    ASSERT_TRUE(std::holds_alternative<NotificationMonitor::Posted>(events.first()));
    EXPECT_EQ(std::get<NotificationMonitor::Posted>(events.takeFirst()).id, QString());

    QDBusConnection serverBus = connect(bus.address);
    ASSERT_TRUE(serverBus.registerService(QStringLiteral("org.freedesktop.Notifications")));
    ASSERT_TRUE(waitUntil([&] { return !events.isEmpty(); }, 5000)) << "the monitor giving up";
    EXPECT_TRUE(std::holds_alternative<NotificationMonitor::Lost>(events.first()));
}

} // namespace
} // namespace talvorn::platform

#include "NotificationMonitorDBusTest.moc"
