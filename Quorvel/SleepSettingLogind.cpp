#include "Quorvel/SleepSettingLogind.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QUuid>
#include <fcntl.h>
#include <unistd.h>

namespace quorvel {

namespace {

const QString service = QStringLiteral("org.freedesktop.login1");
const QString path = QStringLiteral("/org/freedesktop/login1");
const QString manager = QStringLiteral("org.freedesktop.login1.Manager");
// Long enough for a busy logind, short enough that the helper's 2-second tick never stalls for long.
constexpr int callTimeoutMs = 3000;

std::optional<QString> managerProperty(QDBusConnection& bus, const QString& name) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("Get"));
    call << manager << name;
    const QDBusMessage reply = bus.call(call, QDBus::Block, callTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    const QVariant value = reply.arguments().first().value<QDBusVariant>().variant();
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

// Whether another process holds a blocking lock that keeps the computer from sleeping; nothing when the
// list cannot be read.
std::optional<bool> foreignSleepLock(QDBusConnection& bus) {
    const QDBusMessage call = QDBusMessage::createMethodCall(service, path, manager, QStringLiteral("ListInhibitors"));
    const QDBusMessage reply = bus.call(call, QDBus::Block, callTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty() ||
        !reply.arguments().first().canConvert<QDBusArgument>())
        return std::nullopt;
    const auto list = reply.arguments().first().value<QDBusArgument>();
    if (list.currentSignature() != QLatin1String("a(ssssuu)"))
        return std::nullopt;
    bool found = false;
    list.beginArray();
    while (!list.atEnd()) {
        QString what, who, why, mode;
        uint uid = 0, pid = 0;
        list.beginStructure();
        list >> what >> who >> why >> mode >> uid >> pid;
        list.endStructure();
        // The helper's own lock is known by its descriptor; a lock that only delays sleep keeps nobody awake.
        if (pid != uint(::getpid()) && mode == QLatin1String("block") &&
            what.split(QLatin1Char(':')).contains(QLatin1String("sleep")))
            found = true;
    }
    list.endArray();
    return found;
}

} // namespace

SleepSettingLogind::SleepSettingLogind(QString busAddress)
    : m_address(std::move(busAddress))
    , m_connectionName(QStringLiteral("quorvel-sleep-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

SleepSettingLogind::~SleepSettingLogind() {
    if (m_lock >= 0)
        ::close(m_lock);
    QDBusConnection::disconnectFromBus(m_connectionName);
}

bool SleepSettingLogind::connected() {
    QDBusConnection bus(m_connectionName);
    if (bus.isConnected())
        return true;
    QDBusConnection::disconnectFromBus(m_connectionName);
    bus = m_address.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SystemBus, m_connectionName)
                              : QDBusConnection::connectToBus(m_address, m_connectionName);
    return bus.isConnected();
}

std::optional<SleepSettingState> SleepSettingLogind::read() {
    if (!connected())
        return std::nullopt;
    QDBusConnection bus(m_connectionName);
    const auto foreign = foreignSleepLock(bus);
    const auto onBattery = managerProperty(bus, QStringLiteral("HandleLidSwitch"));
    const auto onPower = managerProperty(bus, QStringLiteral("HandleLidSwitchExternalPower"));
    if (!foreign || !onBattery || !onPower)
        return std::nullopt;
    const bool lidIgnored = *onBattery == QLatin1String("ignore") && *onPower == QLatin1String("ignore");
    return SleepSettingState{m_lock >= 0, *foreign || lidIgnored};
}

bool SleepSettingLogind::write(bool sleepDisabled) {
    if (!sleepDisabled) {
        if (m_lock >= 0)
            ::close(m_lock);
        m_lock = -1;
        return true;
    }
    if (m_lock >= 0)
        return true;
    if (!connected())
        return false;
    QDBusConnection bus(m_connectionName);
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, manager, QStringLiteral("Inhibit"));
    call << QStringLiteral("handle-lid-switch:sleep") << QStringLiteral("TALVORN")
         << QStringLiteral("Keeping the computer awake with its lid closed") << QStringLiteral("block");
    const QDBusReply<QDBusUnixFileDescriptor> reply = bus.call(call, QDBus::Block, callTimeoutMs);
    if (!reply.isValid() || !reply.value().isValid())
        return false;
    m_lock = ::fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 3);
    return m_lock >= 0;
}

} // namespace quorvel
