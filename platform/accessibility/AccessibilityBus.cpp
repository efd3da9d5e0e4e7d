#include "platform/accessibility/AccessibilityBus.h"

#include <QDBusMessage>
#include <QDBusReply>

namespace talvorn::platform {

std::optional<QDBusConnection> joinAccessibilityBus(const QString& sessionBusAddress, const QString& connectionName,
                                                    const QString& sessionConnectionName, int timeoutMs) {
    const QDBusConnection session = sessionBusAddress.isEmpty()
                                        ? QDBusConnection::sessionBus()
                                        : QDBusConnection::connectToBus(sessionBusAddress, sessionConnectionName);
    if (!session.isConnected())
        return std::nullopt;
    QDBusMessage owned = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                        QStringLiteral("/org/freedesktop/DBus"),
                                                        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    owned << QStringLiteral("org.a11y.Bus");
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

} // namespace talvorn::platform
