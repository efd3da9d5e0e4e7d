#pragma once

#include "platform/PlatformError.h"

#include <QString>

#include <expected>
#include <functional>

namespace talvorn::platform {

struct NotificationRequest {
    QString title;
    QString body;
    // The caller's own identifier, handed back when the user clicks the notification.
    QString identifier;
};

// User notifications posted to the desktop's notification service.
class Notifications {
public:
    virtual ~Notifications() = default;

    virtual std::expected<quint32, PlatformError> post(const NotificationRequest& request) = 0;
    // Called on the main thread with the request's identifier when the user clicks a notification.
    virtual void setOnActivated(std::function<void(const QString& identifier)> handler) = 0;
};

} // namespace talvorn::platform
