#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace talvorn::platform {

// One notification to be shown at a wall-clock moment.
struct ScheduledNotification {
    QString identifier;
    QString title;
    QString body;
    QDateTime fireAt;
    bool operator==(const ScheduledNotification&) const = default;
};

// Notifications handed over now and shown later, even after the process that asked has ended and
// started again. Every call is synchronous and on the main thread.
class NotificationScheduler {
public:
    virtual ~NotificationScheduler() = default;

    // Replaces a pending request with the same identifier.
    virtual void add(const ScheduledNotification& request) = 0;
    // What is still to be shown, earliest first.
    virtual QList<ScheduledNotification> pending() const = 0;
    virtual void remove(const QStringList& identifiers) = 0;
};

} // namespace talvorn::platform
