#pragma once

#include "TALVORN/automation/tasks/TrackedTask.h"

#include <QMap>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

namespace talvorn::platform {
struct NotificationRequest;
struct NotificationResponse;
} // namespace talvorn::platform

namespace talvorn {

// The application's one receiver of what the user does with its notifications: a finished timer opens
// the timer page, a capture reminder its capture, a task outcome its task. Each kind is recognised only
// when its identifier is the one its own entries rebuild, so no notification can route itself
// elsewhere. It also decides which of them are still shown while TALVORN is in front. Main thread.
class TaskNotificationDelegate final {
public:
    static const QString timerIdentifier;
    static const QString captureCategory;
    static const QString captureEntry;

    struct Handlers {
        // The task's record, or its Codex thread.
        std::function<void(const QUuid& taskID)> openTask;
        // Whether a task notification in that state may still be shown.
        std::function<bool(const QUuid& taskID, TrackedTaskState state)> shouldPresent;
        // The capture stored at that file.
        std::function<void(const QString& path)> openCapture;
        // The reminder identifier of the capture at that file.
        std::function<QString(const QString& path)> captureIdentifier;
        // The timer page in the main window, brought forward.
        std::function<void()> openTimer;
    };

    enum class Presentation {
        hidden,
        // Banner and list; the sound is the notification's own.
        shown,
        // Banner and list, never a sound.
        shownSilently,
    };

    explicit TaskNotificationDelegate(Handlers handlers);

    void didReceive(const platform::NotificationResponse& response) const;
    // How a notification about to be posted is shown while the application is in front.
    Presentation willPresent(const platform::NotificationRequest& request) const;

private:
    bool isCaptureReminder(const QString& identifier, const QString& category, const QMap<QString, QString>& info,
                           QString* path) const;
    static std::optional<QUuid> taskOf(const QString& identifier, const QString& category,
                                       const QMap<QString, QString>& info);

    Handlers m_handlers;
};

} // namespace talvorn
