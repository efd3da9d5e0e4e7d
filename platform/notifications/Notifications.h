#pragma once

#include "platform/PlatformError.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <expected>
#include <functional>

namespace talvorn::platform {

struct NotificationRequest {
    QString title;
    QString body;
    // The caller's own identifier, handed back when the user clicks the notification.
    QString identifier;
    // Shown without interrupting: low urgency, where the service tells urgencies apart.
    bool passive = false;
    // The service's own choice, none at all, or the sound theme's alarm.
    enum class Sound { standard, silent, alarm };
    Sound sound = Sound::standard;
    // What kind of notification this is and its text entries, handed back with a response so that the
    // receiver can check them against the identifier.
    QString category = {};
    QMap<QString, QString> userInfo = {};
};

// What the user did with a notification this run posted: clicked it (the default action) or dismissed
// it. A notification that expired, or that this run withdrew, gives none.
struct NotificationResponse {
    enum class Action { clicked, dismissed };
    QString identifier;
    QString category = {};
    QMap<QString, QString> userInfo = {};
    Action action = Action::clicked;
};

// User notifications posted to the desktop's notification service.
class Notifications {
public:
    virtual ~Notifications() = default;

    // The service's id of a posted notification, or why it could not be shown.
    using Outcome = std::expected<quint32, PlatformError>;

    // Hands the notification to the desktop without waiting for it: a service that is slow or gone
    // must never hold the main thread. `onPosted`, when given, runs later on the main thread with the
    // outcome (never from within post itself); it is dropped if this object goes first.
    virtual void post(const NotificationRequest& request,
                      std::function<void(Outcome outcome)> onPosted = {}) = 0;
    // Called on the main thread with the request's identifier when the user clicks a notification.
    virtual void setOnActivated(std::function<void(const QString& identifier)> handler) = 0;
    // Called on the main thread when the user clicks or dismisses a notification of this run.
    virtual void setOnResponse(std::function<void(const NotificationResponse& response)> handler) = 0;
    // A post with a non-empty identifier that is still shown replaces that notification in place.
    // Withdraws the shown notifications with these identifiers; others are left alone.
    virtual void withdraw(const QStringList& identifiers) = 0;
    // The non-empty identifiers of this run's notifications still shown, oldest first: posted and
    // neither closed by the service nor withdrawn.
    virtual QStringList shownIdentifiers() const = 0;
    // Asks whether a notification service answers; `answered` runs later on the main thread (never
    // from within this call), within a few seconds.
    virtual void checkService(std::function<void(bool answered)> answered) = 0;
};

} // namespace talvorn::platform
