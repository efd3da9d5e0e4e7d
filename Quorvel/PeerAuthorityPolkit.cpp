/*
 * Asks polkit over D-Bus whether a process may use the helper and hands the verdict to a callback.
 * The first check opens a connection under the object's own name, later checks reuse it, and a
 * lost one is replaced. The call is asynchronous: a watcher owned by the object turns the reply
 * into a Verdict, and whatever is not a well-formed yes becomes a refusal with a sentence. The
 * callback runs from the event loop, not inside check, and is dropped if the object is destroyed
 * first.
 */
#include "Quorvel/PeerAuthorityPolkit.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QMetaObject>
#include <QUuid>

namespace quorvel {

namespace {

// Marshals to (sa{sv}). Pid 812 of user 1000 started at tick 45210 becomes ("unix-process", {pid:
// uint32 812, start-time: uint64 45210, uid: int32 1000}); the casts fix these wire types.
QDBusArgument subjectArgument(const PeerAuthority::Subject& subject) {
    QDBusArgument argument;
    argument.beginStructure();
    argument << QStringLiteral("unix-process");
    argument.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QDBusVariant>());
    const auto entry = [&argument](const QString& key, const QVariant& value) {
        argument.beginMapEntry();
        // The QDBusVariant wrapper gives every value the type v, so integers of different widths
        // fit in one map.
        argument << key << QDBusVariant(value);
        argument.endMapEntry();
    };
    entry(QStringLiteral("pid"), QVariant::fromValue(quint32(subject.pid)));
    entry(QStringLiteral("start-time"), QVariant::fromValue(quint64(subject.startTime)));
    entry(QStringLiteral("uid"), QVariant::fromValue(qint32(subject.uid)));
    argument.endMap();
    argument.endStructure();
    return argument;
}

// Naming the key and value types gives even an empty map its signature, a{ss}.
QDBusArgument noDetails() {
    QDBusArgument argument;
    argument.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QString>());
    argument.endMap();
    return argument;
}

} // namespace

// QtDBus shares connections by name within a process; the random suffix keeps two objects from
// closing each other's. Nothing is dialled yet.
PeerAuthorityPolkit::PeerAuthorityPolkit(QString busAddress, QObject* parent)
    : QObject(parent)
    , m_address(std::move(busAddress))
    , m_connectionName(QStringLiteral("quorvel-polkit-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

PeerAuthorityPolkit::~PeerAuthorityPolkit() { QDBusConnection::disconnectFromBus(m_connectionName); }

void PeerAuthorityPolkit::check(const Subject& subject, std::function<void(Verdict)> done) {
    // A name not yet registered yields an unconnected object, so the first check takes the same
    // path as a reconnect.
    QDBusConnection bus(m_connectionName);
    if (!bus.isConnected()) {
        // A bus that went away (polkit or dbus restarted) is dialled again on the next check.
        QDBusConnection::disconnectFromBus(m_connectionName);
        // The old name had to be dropped first: connectToBus returns the existing connection for a
        // name it already knows.
        bus = m_address.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SystemBus, m_connectionName)
                                  : QDBusConnection::connectToBus(m_address, m_connectionName);
    }
    if (!bus.isConnected()) {
        QMetaObject::invokeMethod(
            this, [done] { done({false, QStringLiteral("The system bus cannot be reached to ask polkit.")}); },
            Qt::QueuedConnection);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.PolicyKit1"), QStringLiteral("/org/freedesktop/PolicyKit1/Authority"),
        QStringLiteral("org.freedesktop.PolicyKit1.Authority"), QStringLiteral("CheckAuthorization"));
    // Flags 0: never ask the user; an administrator prompt is no way to admit a background connection.
    call << QVariant::fromValue(subjectArgument(subject)) << QString::fromLatin1(action)
         << QVariant::fromValue(noDetails()) << quint32(0) << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, done] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        // A timeout or an absent polkit also arrives here, as an error message.
        if (reply.type() != QDBusMessage::ReplyMessage) {
            done({false, QStringLiteral("polkit did not answer: %1").arg(reply.errorMessage())});
            return;
        }
        // Checked before demarshalling, because the reads below rely on exactly this layout.
        if (reply.signature() != QLatin1String("(bba{ss})") || reply.arguments().isEmpty()) {
            done({false, QStringLiteral("polkit answered in an unknown form.")});
            return;
        }
        const auto result = reply.arguments().first().value<QDBusArgument>();
        bool authorized = false;
        bool challenge = false;
        result.beginStructure();
        result >> authorized >> challenge;
        result.beginMap();
        while (!result.atEnd()) {
            QString key;
            QString value;
            result.beginMapEntry();
            result >> key >> value;
            result.endMapEntry();
        }
        result.endMap();
        result.endStructure();
        // The challenge flag does not count: "authorized after a prompt" is still a refusal.
        if (authorized)
            done({true, {}});
        else
            done({false, QStringLiteral("polkit does not allow this process to use the helper.")});
    });
}

} // namespace quorvel
