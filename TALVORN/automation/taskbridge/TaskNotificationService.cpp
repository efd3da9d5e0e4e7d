/*
 * Carries task events to the platform's notification service and hands the results back through
 * callbacks. Pending callbacks are tied to m_context, which lives as long as this object: the
 * timers use it as their receiver and the platform callbacks watch it through a QPointer, so none
 * reaches its caller after destruction. Where there is no answer to wait for, a zero timer delays
 * the callback until the call has returned.
 */
#include "TALVORN/automation/taskbridge/TaskNotificationService.h"

#include "platform/notifications/Notifications.h"

#include <QPointer>
#include <QTimer>

namespace talvorn {

TaskNotificationService::TaskNotificationService(platform::Notifications& notifications, ShowsNow showsNow)
    : m_notifications(notifications)
    , m_showsNow(std::move(showsNow)) {}

TaskNotificationService::~TaskNotificationService() = default;

platform::NotificationRequest TaskNotificationService::request(const TaskNotificationEvent& event) {
    platform::NotificationRequest request;
    request.title = event.title;
    request.body = event.body;
    request.identifier = event.identifier();
    request.category = TaskNotificationEvent::category;
    // TaskNotificationDelegate reads these two keys and the category back to find the task, so a
    // change to any of them must be made on both sides.
    request.userInfo = {{QStringLiteral("taskID"), taskIdText(event.taskID)},
                        {QStringLiteral("state"), trackedtask::rawValue(event.state)}};
    // An outcome interrupts as an ordinary notification does, without a sound of its own.
    request.sound = platform::NotificationRequest::Sound::silent;
    return request;
}

void TaskNotificationService::authorizationStatus(std::function<void(Authorization)> done) {
    QPointer<QObject> context(m_context.get());
    // Any answer counts as permission with alerts, and no answer as unchecked; denied and
    // notDetermined are not reported from here.
    m_notifications.checkService([context, done = std::move(done)](bool answered) {
        if (!context)
            return;
        done(answered ? Authorization{StatisticsNotificationPermission::allowed, true}
                      : Authorization{StatisticsNotificationPermission::unchecked, false});
    });
}

void TaskNotificationService::deliver(const TaskNotificationEvent& event,
                                      std::function<void(std::expected<void, QString>)> done) {
    const platform::NotificationRequest posted = request(event);
    // A notification left out here still completes as a success, so the caller cannot tell it from
    // one that was posted.
    if (m_showsNow && !m_showsNow(posted)) {
        QTimer::singleShot(0, m_context.get(), [done = std::move(done)] { done({}); });
        return;
    }
    QPointer<QObject> context(m_context.get());
    m_notifications.post(posted, [context, done = std::move(done)](platform::Notifications::Outcome outcome) {
        if (!context)
            return;
        if (outcome)
            done({});
        else
            done(std::unexpected(outcome.error().message));
    });
}

void TaskNotificationService::remove(const QStringList& identifiers) {
    m_notifications.withdraw(identifiers);
}

void TaskNotificationService::removeAll(std::function<void()> done) {
    QStringList ours;
    // The prefix picks out the task notifications: "talvorn.task." begins theirs, while the
    // timer's "app.talvorn.timer.done" does not match and stays.
    for (const QString& identifier : m_notifications.shownIdentifiers()) {
        if (identifier.startsWith(TaskNotificationEvent::identifierPrefix))
            ours.append(identifier);
    }
    m_notifications.withdraw(ours);
    QTimer::singleShot(0, m_context.get(), [done = std::move(done)] { done(); });
}

} // namespace talvorn
