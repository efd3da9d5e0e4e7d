#include "platform/statusitems/StatusItemsLinux.h"

#include "platform/statusitems/FallbackStatusItem.h"
#include "platform/statusitems/StatusNotifierItem.h"
#include "platform/statusitems/TrayIconStatusItem.h"
#include "platform/x11/XcbEventDispatcher.h"

namespace talvorn::platform {

StatusItemsLinux::StatusItemsLinux(const QString& busAddress, std::shared_ptr<XcbEventDispatcher> x11)
    : m_bus(busAddress.isEmpty()
                ? QDBusConnection::sessionBus()
                : QDBusConnection::connectToBus(busAddress, QStringLiteral("talvorn-statusitems")))
    , m_x11(std::move(x11)) {}

std::unique_ptr<StatusItem> StatusItemsLinux::create(const QString& identifier) {
    const QString path = QStringLiteral("/StatusNotifierItem/%1").arg(++m_created);
    return std::make_unique<FallbackStatusItem>(std::make_unique<StatusNotifierItem>(m_bus, path, identifier),
                                                [x11 = m_x11] { return std::make_unique<TrayIconStatusItem>(x11); });
}

} // namespace talvorn::platform
