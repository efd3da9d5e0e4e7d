/*
 * Routes the user's response to a notification to the handler for its kind, and picks how a
 * notification is presented while the application is in front. Both entry points test the kinds in
 * the same order, timer, capture reminder, then task, and share the two matchers that check
 * identifier, category and user info against one another. The object keeps no state beyond its
 * handlers, and each handler is tested before it is called, so any of them may be left empty.
 */
#include "TALVORN/automation/taskbridge/TaskNotificationDelegate.h"

#include "TALVORN/automation/taskbridge/TaskNotificationEvent.h"
#include "platform/notifications/Notifications.h"

#include <QUrl>

namespace talvorn {

const QString TaskNotificationDelegate::timerIdentifier = QStringLiteral("app.talvorn.timer.done");
const QString TaskNotificationDelegate::captureCategory = QStringLiteral("talvorn.capture.reminder");
const QString TaskNotificationDelegate::captureEntry = QStringLiteral("captureURL");

TaskNotificationDelegate::TaskNotificationDelegate(Handlers handlers)
    : m_handlers(std::move(handlers)) {}

bool TaskNotificationDelegate::isCaptureReminder(const QString& identifier, const QString& category,
                                                 const QMap<QString, QString>& info, QString* path) const {
    // Without captureIdentifier there is nothing to compare the identifier with, so no reminder is
    // recognised.
    if (category != captureCategory || !info.contains(captureEntry) || !m_handlers.captureIdentifier)
        return false;
    const QUrl url(info.value(captureEntry));
    if (!url.isValid() || !url.isLocalFile())
        return false;
    const QString file = url.toLocalFile();
    // The identifier is worked out again from the file path, so a reminder whose two parts
    // disagree is refused. The caller's path is written only once this has passed.
    if (identifier != m_handlers.captureIdentifier(file))
        return false;
    *path = file;
    return true;
}

std::optional<QUuid> TaskNotificationDelegate::taskOf(const QString& identifier, const QString& category,
                                                      const QMap<QString, QString>& info) {
    if (category != TaskNotificationEvent::category)
        return std::nullopt;
    const std::optional<QUuid> id = taskIdFromText(info.value(QStringLiteral("taskID")));
    // Rebuilt in upper case: an identifier in any other form belongs to no task of ours.
    if (!id || identifier != TaskNotificationEvent::identifierPrefix + taskIdText(*id))
        return std::nullopt;
    return id;
}

void TaskNotificationDelegate::didReceive(const platform::NotificationResponse& response) const {
    // Any response to the timer's notification, a dismissal too, leads to the timer.
    if (response.identifier == timerIdentifier) {
        if (m_handlers.openTimer)
            m_handlers.openTimer();
        return;
    }
    // From here on only a click opens something; dismissing a capture or task notification does
    // nothing.
    if (response.action != platform::NotificationResponse::Action::clicked)
        return;
    QString path;
    if (isCaptureReminder(response.identifier, response.category, response.userInfo, &path)) {
        if (m_handlers.openCapture)
            m_handlers.openCapture(path);
        return;
    }
    if (const auto task = taskOf(response.identifier, response.category, response.userInfo);
        task && m_handlers.openTask)
        m_handlers.openTask(*task);
}

TaskNotificationDelegate::Presentation
TaskNotificationDelegate::willPresent(const platform::NotificationRequest& request) const {
    if (request.identifier == timerIdentifier)
        return Presentation::shown;
    QString path;
    if (isCaptureReminder(request.identifier, request.category, request.userInfo, &path))
        return Presentation::shown;
    const auto task = taskOf(request.identifier, request.category, request.userInfo);
    const auto state = trackedtask::stateFromRaw(request.userInfo.value(QStringLiteral("state")));
    // A missing key reads as an empty string, so the key's presence is tested apart from whether
    // its text names a state.
    if (!task || !request.userInfo.contains(QStringLiteral("state")) || !state || !m_handlers.shouldPresent)
        return Presentation::hidden;
    return m_handlers.shouldPresent(*task, *state) ? Presentation::shownSilently : Presentation::hidden;
}

} // namespace talvorn
