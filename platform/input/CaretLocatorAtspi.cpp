#include "platform/input/CaretLocatorAtspi.h"

#include "platform/accessibility/AccessibilityBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QtConcurrent/QtConcurrentRun>

namespace talvorn::platform {

namespace {
constexpr int timeoutMs = 100;
// Finding the accessibility bus happens once, off the main thread; a bus that has not answered by then
// is taken to be absent.
constexpr int searchTimeoutMs = 2000;
const QString connectionName = QStringLiteral("talvorn-atspi");
const QString sessionName = QStringLiteral("talvorn-atspi-session");
} // namespace

struct CaretLocatorAtspi::Bus {
    QDBusConnection connection{QString()};
};

CaretLocatorAtspi::CaretLocatorAtspi(QString sessionBusAddress, AccessibilityBusJoin when)
    : m_sessionBusAddress(std::move(sessionBusAddress)) {
    if (when == AccessibilityBusJoin::now)
        join();
}

void CaretLocatorAtspi::join() {
    if (std::exchange(m_joinBegun, true))
        return;
    // Found and joined on another thread: each step is a call that waits for its answer, and the main
    // thread would wait with them, for as long as a slow session bus or accessibility bus takes.
    m_joining = QtConcurrent::run([sessionBusAddress = m_sessionBusAddress]() -> std::optional<QDBusConnection> {
        return joinAccessibilityBus(sessionBusAddress, connectionName, sessionName, searchTimeoutMs);
    });
    connect(&m_joined, &QFutureWatcherBase::finished, this, [this] {
        if (const std::optional<QDBusConnection> bus = m_joining.result())
            listen(*bus);
    });
    m_joined.setFuture(m_joining);
}

CaretLocatorAtspi::~CaretLocatorAtspi() {
    // A join still under way ends within its calls' time limits; the connection it makes is ours to close.
    m_joining.waitForFinished();
    QDBusConnection::disconnectFromBus(connectionName);
    QDBusConnection::disconnectFromBus(sessionName);
}

bool CaretLocatorAtspi::isListening() const {
    return m_bus != nullptr;
}

void CaretLocatorAtspi::listen(QDBusConnection bus) {
    m_bus = std::make_unique<Bus>(Bus{bus});
    // Ask the applications to report focus changes, then hear them.
    registerAccessibilityEvent(bus, QStringLiteral("object:state-changed:focused"));
    // QtDBus offers only the named-slot form for bus signals.
    bus.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("StateChanged"), this,
                SLOT(focusChangedMessage(QDBusMessage)));
    emit listening();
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
