#pragma once

#include "TALVORN/automation/taskbridge/TaskNotificationDelivering.h"

#include <QObject>
#include <functional>
#include <memory>

namespace talvorn::platform {
class Notifications;
struct NotificationRequest;
} // namespace talvorn::platform

namespace talvorn {

// Task notifications on the desktop's notification service: one per task under "talvorn.task." and
// the task's upper-case UUID, with the category and the task's ID and state for the click's receiver.
// The service has no permission of its own: alerts are allowed while a service answers.
class TaskNotificationService final : public TaskNotificationDelivering {
public:
    // Asked before each post: false leaves the notification out while it would not be shown (the
    // application is in front and the click's receiver would not present it). Null: always shown.
    using ShowsNow = std::function<bool(const platform::NotificationRequest& request)>;

    explicit TaskNotificationService(platform::Notifications& notifications, ShowsNow showsNow = {});
    ~TaskNotificationService() override;

    void authorizationStatus(std::function<void(Authorization)> done) override;
    void deliver(const TaskNotificationEvent& event, std::function<void(std::expected<void, QString>)> done) override;
    void remove(const QStringList& identifiers) override;
    void removeAll(std::function<void()> done) override;

    // The request posted for `event`.
    static platform::NotificationRequest request(const TaskNotificationEvent& event);

private:
    platform::Notifications& m_notifications;
    ShowsNow m_showsNow;
    std::unique_ptr<QObject> m_context = std::make_unique<QObject>();
};

} // namespace talvorn
