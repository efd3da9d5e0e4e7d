/*
 * Watches NetworkManager over D-Bus and reduces what it tells to a kind of link and a VPN flag.
 * `NetworkManagerWatch` asks for the properties once at the start and again after each signal; a
 * signal only prompts a reading, and its contents are not used. The answer comes later through the
 * event loop, where `linkFrom` classifies it. `vpnIsUp` adds the flag from the machine's own
 * interface list, and both go to `m_changed` together.
 */
#include "platform/network/NetworkPathNetworkManager.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QObject>
#include <QPointer>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace talvorn::platform {

namespace {

const QString path = QStringLiteral("/org/freedesktop/NetworkManager");
const QString interface = QStringLiteral("org.freedesktop.NetworkManager");

// NetworkManager's states from "connected, local only" (50) on have a usable link.
constexpr uint connectedLocal = 50;
// Its metered values "yes" and "guessed yes".
constexpr uint meteredYes = 1;
constexpr uint meteredGuessYes = 3;

// Receives NetworkManager's change signals; QtDBus delivers bus signals only to named slots.
class NetworkManagerWatch final : public QObject, public NetworkPath::Watch {
    Q_OBJECT

public:
    NetworkManagerWatch(QDBusConnection bus, QString service, std::function<void(const NetworkPath::Reading&)> changed)
        : m_bus(std::move(bus))
        , m_service(std::move(service))
        , m_changed(std::move(changed)) {
        // Subscribed before the first `read`, so a change that falls between the two still prompts
        // a new reading.
        m_bus.connect(m_service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                      QStringLiteral("PropertiesChanged"), this, SLOT(somethingChanged()));
        m_bus.connect(m_service, path, interface, QStringLiteral("StateChanged"), this, SLOT(somethingChanged()));
        read();
    }
    ~NetworkManagerWatch() override {
        m_bus.disconnect(m_service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                         QStringLiteral("PropertiesChanged"), this, SLOT(somethingChanged()));
        m_bus.disconnect(m_service, path, interface, QStringLiteral("StateChanged"), this, SLOT(somethingChanged()));
    }

private slots:
    // One change may raise both signals and so lead to two equal readings; nothing here filters
    // them.
    void somethingChanged() { read(); }

private:
    // Asked without waiting; a busy or absent service answers late or not at all.
    void read() {
        QDBusMessage call = QDBusMessage::createMethodCall(m_service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                           QStringLiteral("GetAll"));
        call << interface;
        // As a child of this object the watcher is destroyed with it, so an answer still
        // outstanding then no longer reaches `m_changed`.
        auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
            // The watcher is in the middle of its own signal and cannot be deleted directly. It
            // stays valid until control is back in the event loop, so the reply can still be read
            // from it below.
            watcher->deleteLater();
            const QDBusPendingReply<QVariantMap> reply = *watcher;
            // A failed call tells nothing, so the last reading handed out stands.
            if (reply.isError())
                return;
            m_changed(NetworkPath::Reading{NetworkPathNetworkManager::linkFrom(reply.value()),
                                           NetworkPathNetworkManager::vpnIsUp()});
        });
    }

    QDBusConnection m_bus;
    QString m_service;
    std::function<void(const NetworkPath::Reading&)> m_changed;
};

} // namespace

NetworkPathNetworkManager::NetworkPathNetworkManager(QDBusConnection bus, QString service)
    : m_bus(std::move(bus))
    , m_service(std::move(service)) {}

std::unique_ptr<NetworkPath::Watch> NetworkPathNetworkManager::watch(std::function<void(const Reading&)> changed) {
    if (!m_bus.isConnected())
        return nullptr;
    return std::make_unique<NetworkManagerWatch>(m_bus, m_service, std::move(changed));
}

NetworkPath::Link NetworkPathNetworkManager::linkFrom(const QVariantMap& properties) {
    bool known = false;
    const uint state = properties.value(QStringLiteral("State")).toUInt(&known);
    // A missing or unreadable state counts as no link. State 40 gives `none`, while 70 goes on to
    // the checks below.
    if (!known || state < connectedLocal)
        return Link::none;
    const uint metered = properties.value(QStringLiteral("Metered")).toUInt();
    const QString type = properties.value(QStringLiteral("PrimaryConnectionType")).toString();
    // Metering is tested before the type, so a metered Wi-Fi is a `hotspot`: "802-11-wireless"
    // with a metered value of 3 ends here, with 4 it gives `wifi`. A missing value reads as 0 and
    // leaves the type to decide.
    if (metered == meteredYes || metered == meteredGuessYes || type == QLatin1String("gsm") ||
        type == QLatin1String("cdma") || type == QLatin1String("bluetooth"))
        return Link::hotspot;
    if (type == QLatin1String("802-11-wireless"))
        return Link::wifi;
    if (type == QLatin1String("802-3-ethernet"))
        return Link::ethernet;
    // A type not named above, or none at all, still has a usable link.
    return Link::other;
}

// Goes by interface names from the system, so a tunnel set up without NetworkManager counts too.
bool NetworkPathNetworkManager::vpnIsUp() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return false;
    bool up = false;
    for (const ifaddrs* entry = list; entry && !up; entry = entry->ifa_next) {
        // An interface can be listed without an address, so the pointer is tested before its
        // family is read. Only IPv4 entries of interfaces that are up are considered.
        if (!entry->ifa_name || !entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET ||
            (entry->ifa_flags & IFF_UP) == 0)
            continue;
        const QLatin1String name(entry->ifa_name);
        for (const char* prefix : {"utun", "ipsec", "ppp", "tun", "tap", "wg"}) {
            // Only the start of the name has to match: "tun0" and "wg-home" count, "eth0" does
            // not.
            if (name.startsWith(QLatin1String(prefix))) {
                up = true;
                // This leaves the prefix loop only; `!up` then ends the outer one, so the list is
                // still freed below.
                break;
            }
        }
    }
    ::freeifaddrs(list);
    return up;
}

} // namespace talvorn::platform

#include "NetworkPathNetworkManager.moc"
