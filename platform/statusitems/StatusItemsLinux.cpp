#include "platform/statusitems/StatusItemsLinux.h"

#include "platform/statusitems/FallbackStatusItem.h"
#include "platform/statusitems/StatusNotifierItem.h"
#include "platform/statusitems/TrayIconStatusItem.h"

namespace talvorn::platform {

StatusItemsLinux::StatusItemsLinux(const QString& busAddress)
    : m_bus(busAddress.isEmpty()
                ? QDBusConnection::sessionBus()
                : QDBusConnection::connectToBus(busAddress, QStringLiteral("talvorn-statusitems"))) {}

std::unique_ptr<StatusItem> StatusItemsLinux::create(const QString& identifier) {
    const QString path = QStringLiteral("/StatusNotifierItem/%1").arg(++m_created);
    return std::make_unique<FallbackStatusItem>(std::make_unique<StatusNotifierItem>(m_bus, path, identifier),
                                                [] { return std::make_unique<TrayIconStatusItem>(); });
}

} // namespace talvorn::platform
