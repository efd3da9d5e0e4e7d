#pragma once

#include "platform/notifications/Notifications.h"

#include <QHash>
#include <QVariantList>
#include <deque>
#include <memory>

namespace talvorn::platform {

// Notifications through org.freedesktop.Notifications on the session bus. Each notification carries
// the "default" action, which the service invokes when the user clicks it; the service's id is
// mapped back to the request's identifier for the handler. Create and use on the main thread: the
// handler runs there.
class NotificationsDBus final : public Notifications {
public:
    // An empty address means the session bus.
    explicit NotificationsDBus(const QString& busAddress = {});
    ~NotificationsDBus() override;

    NotificationsDBus(const NotificationsDBus&) = delete;
    NotificationsDBus& operator=(const NotificationsDBus&) = delete;

    // Blocks for the service's answer, at most a few seconds.
    std::expected<quint32, PlatformError> post(const NotificationRequest& request) override;
    void setOnActivated(std::function<void(const QString& identifier)> handler) override;

    // The arguments of the Notify call for `request`, in the order and D-Bus types the service expects.
    static QVariantList notifyArguments(const NotificationRequest& request);

private:
    struct Bus;
    void actionInvoked(quint32 id, const QString& action);
    void closed(quint32 id);

    std::unique_ptr<Bus> m_bus;
    QHash<quint32, QString> m_identifiers;
    // Oldest first, so a service that never reports closing cannot make the map grow without end.
    std::deque<quint32> m_order;
    std::function<void(const QString&)> m_onActivated;
};

} // namespace talvorn::platform
