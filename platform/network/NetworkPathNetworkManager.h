#pragma once

#include "platform/network/NetworkPath.h"

#include <QDBusConnection>
#include <QString>
#include <QVariantMap>

namespace talvorn::platform {

// NetworkManager over D-Bus (its state, primary connection type and metering), with a VPN told by an
// up tunnel interface that has an IPv4 address (NetworkManager's own VPNs, WireGuard and OpenVPN
// alike make one). The bus and service name are injected, so tests run a stand-in.
class NetworkPathNetworkManager final : public NetworkPath {
public:
    explicit NetworkPathNetworkManager(QDBusConnection bus = QDBusConnection::systemBus(),
                                       QString service = QStringLiteral("org.freedesktop.NetworkManager"));

    std::unique_ptr<Watch> watch(std::function<void(const Reading& reading)> changed) override;

    // The link NetworkManager's properties describe: offline below a connected state, a metered or
    // mobile connection is a hotspot, then Wi-Fi, wired, anything else.
    static Link linkFrom(const QVariantMap& properties);
    // Whether an up tunnel interface (utun, ipsec, ppp, tun, tap, wg…) has an IPv4 address.
    static bool vpnIsUp();

private:
    QDBusConnection m_bus;
    QString m_service;
};

} // namespace talvorn::platform
