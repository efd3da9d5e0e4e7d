#include "platform/statusitems/StatusItemsLinux.h"

#include "platform/statusitems/FallbackStatusItem.h"
#include "platform/statusitems/StatusNotifierItem.h"
#include "platform/statusitems/TrayIconStatusItem.h"
#include "platform/x11/XcbEventDispatcher.h"

namespace talvorn::platform {

StatusItemsLinux::StatusItemsLinux(const QString& busAddress, std::shared_ptr<XcbEventDispatcher> x11)
    : m_busAddress(busAddress)
    , m_x11(std::move(x11)) {}

// Each item on a connection of its own: watchers keep an item while its bus name lives, so an item
// that goes (a value item switched off) leaves the tray with its name.
std::unique_ptr<StatusItem> StatusItemsLinux::create(const QString& identifier) {
    const QString name = QStringLiteral("talvorn-statusitem-%1").arg(++m_created);
    // Each connection to the bus under a name of its own: Qt keeps a lost one under its name for good.
    const auto connect = [address = m_busAddress, name, made = std::make_shared<int>(0)] {
        const QString connection = QStringLiteral("%1-%2").arg(name).arg((*made)++);
        return address.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, connection)
                                 : QDBusConnection::connectToBus(address, connection);
    };
    return std::make_unique<FallbackStatusItem>(
        std::make_unique<StatusNotifierItem>(connect(), QStringLiteral("/StatusNotifierItem"), identifier, true,
                                             connect),
        [x11 = m_x11] { return std::make_unique<TrayIconStatusItem>(x11); });
}

} // namespace talvorn::platform
