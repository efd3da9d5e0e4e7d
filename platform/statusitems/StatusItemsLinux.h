#pragma once

#include "platform/statusitems/StatusItems.h"

#include <QDBusConnection>

namespace talvorn::platform {

// Items through the StatusNotifierItem protocol on the session bus, each falling back to the XEmbed
// tray when no StatusNotifierWatcher answers. Main thread only.
class StatusItemsLinux final : public StatusItems {
public:
    // An empty address means the session bus.
    explicit StatusItemsLinux(const QString& busAddress = {});

    std::unique_ptr<StatusItem> create(const QString& identifier) override;

private:
    QDBusConnection m_bus;
    int m_created = 0;
};

} // namespace talvorn::platform
