#pragma once

#include "platform/statusitems/StatusItems.h"

#include <QDBusConnection>
#include <memory>

namespace talvorn::platform {

class XcbEventDispatcher;

// Items through the StatusNotifierItem protocol on the session bus, each falling back to the XEmbed
// tray while no StatusNotifierWatcher shows them. Main thread only.
class StatusItemsLinux final : public StatusItems {
public:
    // An empty address means the session bus. `x11` lets the XEmbed stand-in follow the tray's
    // manager selection and colours; without it, it looks once.
    explicit StatusItemsLinux(const QString& busAddress = {},
                              std::shared_ptr<XcbEventDispatcher> x11 = nullptr);

    std::unique_ptr<StatusItem> create(const QString& identifier) override;

private:
    QString m_busAddress;
    std::shared_ptr<XcbEventDispatcher> m_x11;
    int m_created = 0;
};

} // namespace talvorn::platform
