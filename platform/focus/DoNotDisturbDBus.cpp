/*
 * Keeps the last known Do Not Disturb state in m_on, fed over D-Bus by asynchronous reads and by
 * change signals. The constructor follows the bus, and each connection goes through join(), which
 * subscribes, watches the service's owner and then calls read(). Replies and signals carry their
 * value through boolean(), so anything that is not a Boolean becomes none. Plasma and Xfce differ
 * in service, signals and call, but share the same flow and the same m_on.
 */
#include "platform/focus/DoNotDisturbDBus.h"

#include "platform/dbus/SessionBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

namespace talvorn::platform {

namespace {

const QString notificationsService = QStringLiteral("org.freedesktop.Notifications");
const QString notificationsPath = QStringLiteral("/org/freedesktop/Notifications");
const QString xfconfService = QStringLiteral("org.xfce.Xfconf");
const QString xfconfPath = QStringLiteral("/org/xfce/Xfconf");
const QString xfconfInterface = QStringLiteral("org.xfce.Xfconf");
const QString xfceChannel = QStringLiteral("xfce4-notifyd");
const QString xfceProperty = QStringLiteral("/do-not-disturb");

// A Boolean inside however many variants it came wrapped in; none for anything else.
std::optional<bool> boolean(QVariant value) {
    // D-Bus values may arrive nested: a variant holding a variant holding true takes two passes
    // and ends as a plain bool.
    while (value.canConvert<QDBusVariant>() && value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    // The type is compared exactly because toBool() would also convert numbers and strings; an
    // integer 1 gives none, not true.
    if (value.metaType() != QMetaType::fromType<bool>())
        return std::nullopt;
    return value.toBool();
}

} // namespace

// The owner is declared before the connection because the connection is initialized from it. The
// destructor releases the following ahead of the watcher, the reverse of what member order would
// give, and both go before the connection and its owner.
struct DoNotDisturbDBus::Bus {
    std::shared_ptr<SessionBus> owner;
    QDBusConnection connection;
    SessionBus::Following following;
    std::unique_ptr<QDBusServiceWatcher> watcher;

    explicit Bus(const QString& address)
        : owner(SessionBus::of(address))
        , connection(owner->connection()) {}
    ~Bus() {
        following.reset();
        watcher.reset();
    }
};

std::optional<DoNotDisturbDBus::Desktop> DoNotDisturbDBus::fromCurrentDesktop(const QString& currentDesktop) {
    // The value is a colon-separated list and the first known name wins: "Custom:KDE" gives
    // plasma, while "ubuntu:GNOME" or an empty string gives none.
    for (const QString& name : currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (name.compare(QLatin1String("KDE"), Qt::CaseInsensitive) == 0)
            return Desktop::plasma;
        if (name.compare(QLatin1String("XFCE"), Qt::CaseInsensitive) == 0)
            return Desktop::xfce;
    }
    return std::nullopt;
}

DoNotDisturbDBus::DoNotDisturbDBus(Desktop desktop, const QString& busAddress, QObject* parent)
    : QObject(parent)
    , m_bus(std::make_unique<Bus>(busAddress))
    , m_desktop(desktop) {
    // The session's bus restarted (or was first reached): the signals and the watch are set up on the
    // new connection and the state read again there.
    m_bus->following = m_bus->owner->follow(this, [this](const QDBusConnection& fresh) { join(fresh); });
    // A bus that is already up is joined at once; otherwise m_on stays none until the callback
    // above brings a connection.
    if (m_bus->connection.isConnected())
        join(m_bus->connection);
}

void DoNotDisturbDBus::join(const QDBusConnection& connection) {
    m_bus->connection = connection;
    // A reading from the previous connection says nothing about the new one, so there is none
    // until read() is answered.
    m_on.reset();
    const QString service = m_desktop == Desktop::plasma ? notificationsService : xfconfService;
    if (m_desktop == Desktop::plasma) {
        m_bus->connection.connect(service, notificationsPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                  QStringLiteral("PropertiesChanged"), this,
                                  SLOT(plasmaPropertiesChanged(QString, QVariantMap, QStringList)));
    } else {
        m_bus->connection.connect(service, xfconfPath, xfconfInterface, QStringLiteral("PropertyChanged"), this,
                                  SLOT(xfconfSignal(QDBusMessage)));
        m_bus->connection.connect(service, xfconfPath, xfconfInterface, QStringLiteral("PropertyRemoved"), this,
                                  SLOT(xfconfSignal(QDBusMessage)));
    }
    // A service that starts later (or again) is read then; one that goes away is unreadable.
    m_bus->watcher = std::make_unique<QDBusServiceWatcher>(service, m_bus->connection,
                                                           QDBusServiceWatcher::WatchForOwnerChange);
    QObject::connect(m_bus->watcher.get(), &QDBusServiceWatcher::serviceOwnerChanged, this,
                     [this](const QString&, const QString&, const QString& owner) {
                         // Whatever the previous owner reported is dropped first; with an empty
                         // new owner the state then stays none.
                         m_on.reset();
                         if (!owner.isEmpty())
                             read();
                     });
    // Asked only after the signals are connected, so a change made meanwhile is still reported.
    read();
}

DoNotDisturbDBus::~DoNotDisturbDBus() = default;

void DoNotDisturbDBus::read() {
    QDBusMessage call;
    if (m_desktop == Desktop::plasma) {
        call = QDBusMessage::createMethodCall(notificationsService, notificationsPath,
                                              QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        // Get takes the interface name and then the property; the interface is named like the
        // service, so one constant serves for both.
        call << notificationsService << QStringLiteral("Inhibited");
    } else {
        call = QDBusMessage::createMethodCall(xfconfService, xfconfPath, xfconfInterface, QStringLiteral("GetProperty"));
        call << xfceChannel << xfceProperty;
    }
    // Not started for us: a desktop without the service just has no reading.
    call.setAutoStartService(false);
    // Waits at most 3000 ms for the answer, without blocking. The watcher is a child of this
    // object, which is also the context of the handler, so no reply is handled after destruction.
    auto* pending = new QDBusPendingCallWatcher(m_bus->connection.asyncCall(call, 3000), this);
    QObject::connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending] {
        pending->deleteLater();
        const QDBusMessage reply = pending->reply();
        // Other errors, a timeout among them, leave m_on as it was, which after join() is none.
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            m_on = boolean(reply.arguments().first());
        else if (m_desktop == Desktop::xfce && reply.errorName() == QLatin1String("org.xfce.Xfconf.Error.PropertyNotFound"))
            // Never switched: the notification daemon's default, off.
            m_on = false;
    });
}

void DoNotDisturbDBus::plasmaPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                               const QStringList& invalidated) {
    if (interface != notificationsService)
        return;
    // The signal either carries the new value, which is taken directly, or only names the property
    // as invalidated, which needs another read().
    if (const auto found = changed.constFind(QStringLiteral("Inhibited")); found != changed.constEnd())
        m_on = boolean(*found);
    else if (invalidated.contains(QStringLiteral("Inhibited")))
        read();
}

void DoNotDisturbDBus::xfconfSignal(const QDBusMessage& message) {
    const QVariantList arguments = message.arguments();
    // The size is tested first, since at() needs the index to exist. Xfconf reports every channel
    // through the same signals, so other channels and properties are dropped here.
    if (arguments.size() < 2 || arguments.at(0).toString() != xfceChannel || arguments.at(1).toString() != xfceProperty)
        return;
    if (message.member() == QLatin1String("PropertyRemoved"))
        // Reset to the daemon's default, off.
        m_on = false;
    else if (arguments.size() >= 3)
        m_on = boolean(arguments.at(2));
}

} // namespace talvorn::platform
