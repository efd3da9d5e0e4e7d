#include "platform/power/PowerProfilesDBus.h"

#include <QDBusAbstractInterface>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QUuid>
#include <array>

namespace talvorn::platform {

namespace {

const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString activeProfile = QStringLiteral("ActiveProfile");

// Where a daemon answers, in the order its word counts: a daemon of 0.20 or later owns both names and
// says the same under each.
struct Daemon {
    QString service;
    QString path;
    QString interface;
};
const std::array<Daemon, 2> daemons{{
    {QStringLiteral("org.freedesktop.UPower.PowerProfiles"),
     QStringLiteral("/org/freedesktop/UPower/PowerProfiles"),
     QStringLiteral("org.freedesktop.UPower.PowerProfiles")},
    {QStringLiteral("net.hadess.PowerProfiles"), QStringLiteral("/net/hadess/PowerProfiles"),
     QStringLiteral("net.hadess.PowerProfiles")},
}};

QString profileText(QVariant value) {
    if (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

} // namespace

// One daemon's properties object; declaring the signal here lets QtDBus deliver it to a member-pointer
// connection. The hook follows the well-known name, so a daemon that starts later is heard too.
class PowerProfilesProperties final : public QDBusAbstractInterface {
    Q_OBJECT
public:
    PowerProfilesProperties(const Daemon& daemon, const QDBusConnection& connection, QObject* parent)
        : QDBusAbstractInterface(daemon.service, daemon.path, "org.freedesktop.DBus.Properties", connection,
                                 parent) {}

Q_SIGNALS:
    void PropertiesChanged(const QString& interface, const QVariantMap& changed,
                           const QStringList& invalidated);
};

class PowerProfilesFollower final : public QObject {
    Q_OBJECT
public:
    PowerProfilesFollower(PowerProfilesDBus& owner, const QDBusConnection& connection)
        : m_owner(owner)
        , m_connection(connection) {
        if (!m_connection.isConnected())
            return;
        for (std::size_t index = 0; index < daemons.size(); ++index)
            fetch(index);
    }

private:
    // QtDBus looks up the owner of a well-known name with a call that waits whenever a signal hook on
    // that name is made (one to two milliseconds here for both names). Made on the first answer rather
    // than at construction, start-up waits for nothing. Both profiles are asked for again once the
    // hooks are in place, so a change made before they were is not missed.
    void follow() {
        if (m_following)
            return;
        m_following = true;
        auto* watcher = new QDBusServiceWatcher(this);
        watcher->setConnection(m_connection);
        watcher->setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
        for (std::size_t index = 0; index < daemons.size(); ++index) {
            watcher->addWatchedService(daemons[index].service);
            auto* properties = new PowerProfilesProperties(daemons[index], m_connection, this);
            connect(properties, &PowerProfilesProperties::PropertiesChanged, this,
                    [this, index](const QString& interface, const QVariantMap& changed,
                                  const QStringList& invalidated) {
                        if (interface != daemons[index].interface)
                            return;
                        if (const auto found = changed.constFind(activeProfile); found != changed.cend())
                            take(index, profileText(*found));
                        else if (invalidated.contains(activeProfile))
                            fetch(index);
                    });
        }
        connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this](const QString& service, const QString&, const QString& newOwner) {
                    for (std::size_t index = 0; index < daemons.size(); ++index) {
                        if (service != daemons[index].service)
                            continue;
                        // Whatever the daemon that left had said, or had yet to answer, is gone with it.
                        ++m_generation[index];
                        m_profiles[index].reset();
                        publish();
                        if (!newOwner.isEmpty())
                            fetch(index);
                    }
                });
        for (std::size_t index = 0; index < daemons.size(); ++index)
            fetch(index);
    }

    void fetch(std::size_t index) {
        const Daemon& daemon = daemons[index];
        QDBusMessage call = QDBusMessage::createMethodCall(daemon.service, daemon.path, propertiesInterface,
                                                           QStringLiteral("Get"));
        call.setArguments({daemon.interface, activeProfile});
        // Asking must not start a daemon that the system does not run.
        call.setAutoStartService(false);
        const quint64 generation = m_generation[index];
        auto* pending = new QDBusPendingCallWatcher(m_connection.asyncCall(call), this);
        connect(pending, &QDBusPendingCallWatcher::finished, this,
                [this, index, generation](QDBusPendingCallWatcher* reply) {
                    reply->deleteLater();
                    const QDBusPendingReply<QDBusVariant> answer = *reply;
                    // A daemon that does not answer says nothing, whatever it said before.
                    if (generation == m_generation[index])
                        take(index, answer.isError() ? std::optional<QString>()
                                                     : profileText(QVariant::fromValue(answer.value())));
                    // Any answer, "no such name" too, shows that the bus delivers.
                    follow();
                });
    }

    void take(std::size_t index, const std::optional<QString>& profile) {
        m_profiles[index] = profile;
        publish();
    }

    void publish() {
        for (const std::optional<QString>& profile : m_profiles) {
            if (profile) {
                m_owner.publish(*profile == QLatin1String(PowerProfilesDBus::powerSaverProfile));
                return;
            }
        }
        m_owner.publish(std::nullopt);
    }

    PowerProfilesDBus& m_owner;
    QDBusConnection m_connection;
    std::array<std::optional<QString>, daemons.size()> m_profiles;
    bool m_following = false;
    // Bumped whenever a name changes hands, so an answer of the daemon before is dropped.
    std::array<quint64, daemons.size()> m_generation{};
};

PowerProfilesDBus::PowerProfilesDBus(const QString& busAddress) {
    if (!busAddress.isEmpty())
        m_privateConnection =
            QStringLiteral("talvorn-power-profiles-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_follower = std::make_unique<PowerProfilesFollower>(
        *this, busAddress.isEmpty() ? QDBusConnection::systemBus()
                                    : QDBusConnection::connectToBus(busAddress, m_privateConnection));
}

PowerProfilesDBus::~PowerProfilesDBus() {
    m_follower.reset();
    if (!m_privateConnection.isEmpty())
        QDBusConnection::disconnectFromBus(m_privateConnection);
}

std::optional<bool> PowerProfilesDBus::powerSaver() const {
    const int state = m_state.load();
    return state == silent ? std::nullopt : std::optional<bool>(state == saver);
}

void PowerProfilesDBus::publish(std::optional<bool> powerSaver) {
    m_state = powerSaver ? (*powerSaver ? saver : other) : silent;
}

} // namespace talvorn::platform

#include "PowerProfilesDBus.moc"
