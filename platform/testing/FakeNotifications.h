#pragma once

#include "platform/notifications/Notifications.h"

#include <QList>
#include <optional>

namespace talvorn::platform {

// Records every post; answers ids from 1 on, or the scripted failure. click() plays the user
// clicking a posted notification.
class FakeNotifications final : public Notifications {
public:
    std::expected<quint32, PlatformError> post(const NotificationRequest& request) override;
    void setOnActivated(std::function<void(const QString& identifier)> handler) override;

    // Nothing lets posts succeed again. A failed post is not recorded.
    void failWith(std::optional<PlatformError> error) { m_failure = std::move(error); }
    const QList<NotificationRequest>& posted() const { return m_posted; }
    // Calls the handler with the identifier of the post that answered `id`; false when there is none.
    bool click(quint32 id);

private:
    QList<NotificationRequest> m_posted;
    std::optional<PlatformError> m_failure;
    std::function<void(const QString&)> m_onActivated;
};

} // namespace talvorn::platform
