/*
 * Finds and joins the desktop's accessibility bus and wraps the calls made on it. Joining uses two
 * buses: the session bus is asked whether the launcher is there, then for an address, and that
 * address is opened as a second connection. The other functions work on the joined connection, and
 * accessibleChildren unpacks a reply it gets through askAccessible. A blocking call that fails
 * gives an absent or empty result.
 */
#include "platform/accessibility/AccessibilityBus.h"
#include "platform/dbus/SessionBus.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>

namespace talvorn::platform {

// A session connection opened for a given address stays open under sessionConnectionName, whether
// or not the join succeeds; closing it is left to the caller.
std::optional<QDBusConnection> joinAccessibilityBus(const QString& sessionBusAddress, const QString& connectionName,
                                                    const QString& sessionConnectionName, int timeoutMs) {
    const QDBusConnection session = sessionBusAddress.isEmpty()
                                        ? SessionBus::of()->connection()
                                        : QDBusConnection::connectToBus(sessionBusAddress, sessionConnectionName);
    if (!session.isConnected())
        return std::nullopt;
    QDBusMessage owned = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                        QStringLiteral("/org/freedesktop/DBus"),
                                                        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    owned << QStringLiteral("org.a11y.Bus");
    // Asked first because a method call to an absent but activatable name would make the bus start
    // its service; NameHasOwner starts nothing.
    const QDBusReply<bool> present = session.call(owned, QDBus::Block, timeoutMs);
    if (!present.isValid() || !present.value())
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                       QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    const QDBusReply<QString> address = session.call(call, QDBus::Block, timeoutMs);
    if (!address.isValid() || address.value().isEmpty())
        return std::nullopt;
    QDBusConnection bus = QDBusConnection::connectToBus(address.value(), connectionName);
    if (!bus.isConnected()) {
        // Qt keeps the name registered even when connecting failed and would hand the same dead
        // connection back for it; dropping the name lets a later join start afresh.
        QDBusConnection::disconnectFromBus(connectionName);
        return std::nullopt;
    }
    return bus;
}

void registerAccessibilityEvent(const QDBusConnection& bus, const QString& event) {
    QDBusMessage registration = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry"),
        QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"));
    registration << event;
    bus.call(registration, QDBus::NoBlock);
}

std::optional<QList<QVariant>> askAccessible(const QDBusConnection& bus, const QString& service, const QString& path,
                                             const QString& interface, const QString& method,
                                             const QList<QVariant>& arguments, int timeoutMs) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call.setArguments(arguments);
    const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
    // Errors and timeouts both arrive as an error message and give none; an answer without values
    // gives an empty list, so callers check for both.
    if (reply.type() != QDBusMessage::ReplyMessage)
        return std::nullopt;
    return reply.arguments();
}

QList<std::pair<QString, QString>> accessibleChildren(const QDBusConnection& bus, const QString& service,
                                                      const QString& path, int timeoutMs) {
    QList<std::pair<QString, QString>> children;
    const auto reply = askAccessible(bus, service, path, QStringLiteral("org.a11y.atspi.Accessible"),
                                     QStringLiteral("GetChildren"), {}, timeoutMs);
    if (!reply || reply->isEmpty() || !reply->first().canConvert<QDBusArgument>())
        return children;
    // Const on purpose: on a non-const QDBusArgument, beginStructure would pick the overload that
    // writes.
    const QDBusArgument list = reply->first().value<QDBusArgument>();
    if (list.currentType() != QDBusArgument::ArrayType)
        return children;
    list.beginArray();
    while (!list.atEnd()) {
        QString child;
        QDBusObjectPath at;
        list.beginStructure();
        list >> child >> at;
        list.endStructure();
        if (!child.isEmpty() && !at.path().isEmpty() && at.path() != QLatin1String("/org/a11y/atspi/null"))
            children.append({child, at.path()});
    }
    list.endArray();
    return children;
}

} // namespace talvorn::platform
