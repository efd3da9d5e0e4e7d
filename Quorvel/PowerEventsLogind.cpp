/*
 * Reports sleep and wake from logind to one handler and holds a delay lock that makes logind wait
 * before sleeping. start subscribes to the signal before it takes the lock; from then on each
 * signal goes through prepareForSleep. The lock is a file descriptor in m_lock, where -1 means
 * none.
 */
#include "Quorvel/PowerEventsLogind.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QUuid>
#include <fcntl.h>
#include <unistd.h>

namespace quorvel {

namespace {

const QString service = QStringLiteral("org.freedesktop.login1");
const QString path = QStringLiteral("/org/freedesktop/login1");
const QString manager = QStringLiteral("org.freedesktop.login1.Manager");

} // namespace

PowerEventsLogind::PowerEventsLogind(QString busAddress, QObject* parent)
    : QObject(parent)
    , m_address(std::move(busAddress))
    , m_connectionName(QStringLiteral("quorvel-power-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

PowerEventsLogind::~PowerEventsLogind() {
    releaseDelayLock();
    QDBusConnection::disconnectFromBus(m_connectionName);
}

bool PowerEventsLogind::start(Handler handler) {
    QDBusConnection bus = m_address.isEmpty()
                              ? QDBusConnection::connectToBus(QDBusConnection::SystemBus, m_connectionName)
                              : QDBusConnection::connectToBus(m_address, m_connectionName);
    if (!bus.isConnected())
        return false;
    // QtDBus 6.4 offers only the string-based connect for bus signals.
    if (!bus.connect(service, path, manager, QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool))))
        return false;
    m_handler = std::move(handler);
    return takeDelayLock();
}

bool PowerEventsLogind::takeDelayLock() {
    // A wake may come before the handler has released the lock; the one still held is kept, not
    // leaked.
    if (m_lock >= 0)
        return true;
    QDBusConnection bus(m_connectionName);
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, manager, QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << QStringLiteral("Quorvel")
         << QStringLiteral("Returning charging and fans to the system before sleep") << QStringLiteral("delay");
    // Blocks the calling thread for up to 5 seconds.
    const QDBusReply<QDBusUnixFileDescriptor> reply = bus.call(call, QDBus::Block, 5000);
    if (!reply.isValid() || !reply.value().isValid())
        return false;
    // The reply closes its own descriptor when destroyed, so a duplicate must keep the lock open.
    // The minimum of 3 stays clear of the standard streams.
    m_lock = ::fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 3);
    return m_lock >= 0;
}

void PowerEventsLogind::releaseDelayLock() {
    if (m_lock >= 0)
        ::close(m_lock);
    m_lock = -1;
}

void PowerEventsLogind::prepareForSleep(bool start) {
    if (!m_handler)
        return;
    if (start) {
        // The handler decides when to release: logind waits until the callback runs or its own
        // delay limit passes.
        m_handler(Kind::willSleep, [this] { releaseDelayLock(); });
        return;
    }
    // Retaken before the handler hears of the wake, so the next sleep is delayed too.
    takeDelayLock();
    m_handler(Kind::poweredOn, [] {});
}

} // namespace quorvel
