// The to-do list: one controller for the process, made when something first asks for it. Reminders
// outlive the process in a file; start-up opens that file only when it exists, so a reminder that
// came due while TALVORN was closed is shown at the next start without the to-do list being loaded.
#include "TALVORN/launcher/todo/TodoController.h"
#include "TALVORN/shell/model/AppModel.h"
#include "platform/Platform.h"
#include "platform/notifications/NotificationSchedulerFile.h"

#include <QDir>
#include <QFileInfo>

namespace talvorn {

namespace {

QString remindersPath(const platform::Platform& platform) {
    return QDir(platform.paths.applicationSupport).filePath(QStringLiteral("Reminders.json"));
}

} // namespace

void AppModel::startReminders(bool onlyIfPending) {
    if (m_reminders || !m_platform.notifications || m_platform.paths.applicationSupport.isEmpty())
        return;
    const QString path = remindersPath(m_platform);
    if (onlyIfPending && !QFileInfo::exists(path))
        return;
    m_reminders = std::make_unique<platform::NotificationSchedulerFile>(path, *m_platform.notifications);
}

TodoController& AppModel::todo() {
    if (!m_todo) {
        startReminders(false);
        m_todo = std::make_unique<TodoController>(
            TodoController::Dependencies{*m_settingsStore.defaults(), m_reminders.get(), m_platform.notifications.get()});
    }
    return *m_todo;
}

} // namespace talvorn
