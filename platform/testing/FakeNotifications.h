#pragma once

#include "platform/notifications/Notifications.h"

#include <QList>
#include <QObject>
#include <memory>
#include <optional>

namespace talvorn::platform {

// Records every post at once; answers ids from 1 on, or the scripted failure, on the next turn of the
// event loop. click() plays the user clicking a posted notification.
class FakeNotifications final : public Notifications {
public:
    void post(const NotificationRequest& request,
              std::function<void(Outcome outcome)> onPosted = {}) override;
    void setOnActivated(std::function<void(const QString& identifier)> handler) override;
    // Answers `serviceAnswers()` on the next turn of the event loop.
    void checkService(std::function<void(bool answered)> answered) override;

    // Nothing lets posts succeed again. A failed post is not recorded.
    void failWith(std::optional<PlatformError> error) { m_failure = std::move(error); }
    void setServiceAnswers(bool answers) { m_serviceAnswers = answers; }
    bool serviceAnswers() const { return m_serviceAnswers; }
    const QList<NotificationRequest>& posted() const { return m_posted; }
    // Calls the handler with the identifier of the post that answered `id`; false when there is none.
    bool click(quint32 id);

private:
    QList<NotificationRequest> m_posted;
    std::optional<PlatformError> m_failure;
    bool m_serviceAnswers = true;
    std::function<void(const QString&)> m_onActivated;
    std::unique_ptr<QObject> m_context = std::make_unique<QObject>();
};

} // namespace talvorn::platform
