#pragma once

#include "platform/notifications/Notifications.h"

#include <QHash>
#include <QVariantList>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

class QDBusMessage;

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

    // The answer comes within a few seconds; a service that does not answer by then is reported.
    void post(const NotificationRequest& request,
              std::function<void(Outcome outcome)> onPosted = {}) override;
    void setOnActivated(std::function<void(const QString& identifier)> handler) override;
    void setOnResponse(std::function<void(const NotificationResponse& response)> handler) override;
    // CloseNotification for each one still shown; the service's answer is not awaited.
    void withdraw(const QStringList& identifiers) override;
    QStringList shownIdentifiers() const override;
    // GetServerInformation, with the same short timeout as a post.
    void checkService(std::function<void(bool answered)> answered) override;

    // The arguments of the Notify call for `request`, in the order and D-Bus types the service expects.
    // `replaces` is the service's id of the notification it takes the place of, 0 for a new one.
    static QVariantList notifyArguments(const NotificationRequest& request, quint32 replaces = 0);
    // A body as a service that renders markup shows it as typed.
    static QString markupEscaped(const QString& body);

private:
    struct Bus;
    struct Waiting {
        NotificationRequest request;
        std::function<void(Outcome)> onPosted;
    };
    // Sends what waits for the service's capabilities; `bodyMarkup` is this answer's when given.
    void sendWaiting(std::optional<bool> bodyMarkup = std::nullopt);
    void followSignals();
    // A connection that is up: made on first use, and made again after the bus went away, when what
    // the old service had shown is forgotten (its numbers mean nothing to the one there now).
    bool connected();
    void actionInvoked(quint32 id, const QString& action);
    void closed(quint32 id, quint32 reason);
    void forget(quint32 id);
    Outcome answered(const QDBusMessage& reply, const NotificationRequest& request);

    struct Shown {
        QString identifier;
        QString category;
        QMap<QString, QString> userInfo;
    };

    std::unique_ptr<Bus> m_bus;
    QHash<quint32, Shown> m_identifiers;
    // A non-empty identifier to the service's id of its notification still shown.
    QHash<QString, quint32> m_ids;
    // Oldest first, so a service that never reports closing cannot make the map grow without end.
    std::deque<quint32> m_order;
    std::function<void(const QString&)> m_onActivated;
    std::function<void(const NotificationResponse&)> m_onResponse;
    // Whether the service renders markup in bodies; none until it has answered.
    std::optional<bool> m_bodyMarkup;
    bool m_askingCapabilities = false;
    std::vector<Waiting> m_waiting;
};

} // namespace talvorn::platform
