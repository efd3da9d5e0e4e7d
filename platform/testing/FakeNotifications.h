#pragma once

#include "platform/notifications/Notifications.h"

#include <QList>
#include <QObject>
#include <memory>
#include <optional>

namespace talvorn::platform {

// Records every post at once; answers ids from 1 on, or the scripted failure, on the next turn of the
// event loop. A post with the identifier of one still shown replaces it under its id, as the desktop's
// service does. click() and respond() play the user acting on a posted notification.
class FakeNotifications final : public Notifications {
public:
    void post(const NotificationRequest& request,
              std::function<void(Outcome outcome)> onPosted = {}) override;
    void setOnActivated(std::function<void(const QString& identifier)> handler) override;
    void setOnResponse(std::function<void(const NotificationResponse& response)> handler) override;
    void withdraw(const QStringList& identifiers) override;
    QStringList shownIdentifiers() const override;
    // Answers `serviceAnswers()` on the next turn of the event loop.
    void checkService(std::function<void(bool answered)> answered) override;

    // Nothing lets posts succeed again. A failed post is not recorded.
    void failWith(std::optional<PlatformError> error) { m_failure = std::move(error); }
    void setServiceAnswers(bool answers) { m_serviceAnswers = answers; }
    bool serviceAnswers() const { return m_serviceAnswers; }
    // Every post that succeeded, in order.
    const QList<NotificationRequest>& posted() const { return m_posted; }
    // The notifications shown now, oldest first.
    QList<NotificationRequest> shown() const;
    // Every identifier withdrawn, in order (also those that were not shown).
    const QStringList& withdrawn() const { return m_withdrawn; }
    int serviceChecks() const { return m_serviceChecks; }
    // Calls the handler with the identifier of the post that answered `id`; false when there is none.
    bool click(quint32 id);
    // The user clicks or dismisses the shown notification with `identifier`; false when none is shown.
    bool respond(const QString& identifier, NotificationResponse::Action action = NotificationResponse::Action::clicked);
    // The service lets the shown notification expire: it is gone, with no response.
    void expire(const QString& identifier);

private:
    struct Shown {
        quint32 id;
        NotificationRequest request;
    };
    QList<NotificationRequest> m_posted;
    QList<Shown> m_shown;
    QStringList m_withdrawn;
    int m_serviceChecks = 0;
    std::optional<PlatformError> m_failure;
    bool m_serviceAnswers = true;
    std::function<void(const QString&)> m_onActivated;
    std::function<void(const NotificationResponse&)> m_onResponse;
    std::unique_ptr<QObject> m_context = std::make_unique<QObject>();
};

} // namespace talvorn::platform
