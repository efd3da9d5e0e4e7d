#include "platform/input/CaretLocatorAtspi.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QTimer>

namespace talvorn::platform {

namespace {
constexpr int timeoutMs = 100;
const QString connectionName = QStringLiteral("talvorn-atspi");
} // namespace

struct CaretLocatorAtspi::Bus {
    QDBusConnection connection{QString()};
};

CaretLocatorAtspi::CaretLocatorAtspi() {
    // Once the event loop runs: finding and joining the accessibility bus are calls that wait for their
    // answers, and the application's first window would wait with them.
    QTimer::singleShot(0, this, &CaretLocatorAtspi::connectToBus);
}

CaretLocatorAtspi::~CaretLocatorAtspi() {
    if (m_bus)
        QDBusConnection::disconnectFromBus(connectionName);
}

void CaretLocatorAtspi::connectToBus() {
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected() || !session.interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus")))
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                       QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    const QDBusReply<QString> address = session.call(call, QDBus::Block, 500);
    if (!address.isValid() || address.value().isEmpty())
        return;
    QDBusConnection bus = QDBusConnection::connectToBus(address.value(), connectionName);
    if (!bus.isConnected())
        return;
    m_bus = std::make_unique<Bus>(Bus{bus});
    // Ask the applications to report focus changes, then hear them.
    QDBusMessage registration = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry"),
        QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"));
    registration << QStringLiteral("object:state-changed:focused");
    bus.call(registration, QDBus::NoBlock);
    // QtDBus offers only the named-slot form for bus signals.
    bus.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("StateChanged"), this,
                SLOT(focusChangedMessage(QDBusMessage)));
}

void CaretLocatorAtspi::focusChangedMessage(const QDBusMessage& message) {
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() < 2 || arguments.at(0).toString() != QStringLiteral("focused") || arguments.at(1).toInt() != 1)
        return;
    m_service = message.service();
    m_path = message.path();
}

std::optional<QRect> CaretLocatorAtspi::focusedCaretBounds() {
    if (!m_bus || m_service.isEmpty())
        return std::nullopt;
    QDBusMessage property = QDBusMessage::createMethodCall(m_service, m_path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                           QStringLiteral("Get"));
    property << QStringLiteral("org.a11y.atspi.Text") << QStringLiteral("CaretOffset");
    const QDBusMessage offsetReply = m_bus->connection.call(property, QDBus::Block, timeoutMs);
    if (offsetReply.type() != QDBusMessage::ReplyMessage || offsetReply.arguments().isEmpty())
        return std::nullopt;
    const int offset = offsetReply.arguments().first().value<QDBusVariant>().variant().toInt();
    QDBusMessage extents = QDBusMessage::createMethodCall(m_service, m_path, QStringLiteral("org.a11y.atspi.Text"),
                                                          QStringLiteral("GetCharacterExtents"));
    // Coordinates relative to the screen (ATSPI_COORD_TYPE_SCREEN).
    extents << offset << quint32(0);
    const QDBusMessage reply = m_bus->connection.call(extents, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 4)
        return std::nullopt;
    const QList<QVariant> values = reply.arguments();
    const QRect caret(values.at(0).toInt(), values.at(1).toInt(), values.at(2).toInt(), values.at(3).toInt());
    if (caret.width() < 0 || caret.height() <= 0)
        return std::nullopt;
    return caret;
}

} // namespace talvorn::platform
