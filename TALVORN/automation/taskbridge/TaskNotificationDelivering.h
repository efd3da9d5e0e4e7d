#pragma once

#include "TALVORN/automation/taskbridge/TaskNotificationEvent.h"
#include "TALVORN/vocabulary/StatisticsNotificationPermission.h"

#include <QString>
#include <QStringList>
#include <expected>
#include <functional>

namespace talvorn {

// How task notifications reach the desktop. Main thread; every callback runs later on the main thread,
// never from within the call, and is dropped when the implementation goes first.
class TaskNotificationDelivering {
public:
    struct Authorization {
        StatisticsNotificationPermission permission = StatisticsNotificationPermission::unchecked;
        bool allowsAlerts = false;
    };

    virtual ~TaskNotificationDelivering() = default;
    // The current permission; never asks the user.
    virtual void authorizationStatus(std::function<void(Authorization)> done) = 0;
    // Posts the event's notification, replacing the one its task shows; the failure's sentence.
    virtual void deliver(const TaskNotificationEvent& event, std::function<void(std::expected<void, QString>)> done) = 0;
    // Withdraws the notifications with these identifiers at once.
    virtual void remove(const QStringList& identifiers) = 0;
    // Withdraws every task notification and leaves the application's others alone.
    virtual void removeAll(std::function<void()> done) = 0;
};

} // namespace talvorn
