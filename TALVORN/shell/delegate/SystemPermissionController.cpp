/*
 * Decides from the session's current status whether a permission request needs nothing, the
 * desktop's settings or a wait. An undetermined permission is parked in m_waiting, and the change
 * callback sends it back through request() once the status has settled, so early and late answers
 * take the same path. When the settings cannot be started, the text for the user goes out as a
 * signal.
 */
#include "TALVORN/shell/delegate/SystemPermissionController.h"

#include "platform/permissions/Permissions.h"
#include "platform/processes/ProcessLauncher.h"

namespace talvorn {

using platform::PermissionStatus;
using platform::SystemPermission;

SystemPermissionController::SystemPermissionController(platform::Permissions& permissions,
                                                       platform::ProcessLauncher& launcher, QObject* parent)
    : QObject(parent)
    , m_permissions(permissions)
    , m_launcher(launcher) {
    m_permissions.onChanged(this, [this](SystemPermission permission) { answered(permission); });
}

void SystemPermissionController::request(SystemPermission permission) {
    switch (m_permissions.status(permission)) {
    case PermissionStatus::authorized:
        return;
    case PermissionStatus::denied:
        openSettings(permission);
        return;
    case PermissionStatus::notDetermined:
        m_waiting.insert(permission);
        return;
    }
}

void SystemPermissionController::answered(SystemPermission permission) {
    if (!m_waiting.contains(permission))
        return;
    if (m_permissions.status(permission) == PermissionStatus::notDetermined)
        return;
    // Taken out before asking again: a later change of the same permission then finds nothing
    // waiting and does not open the settings a second time.
    m_waiting.erase(permission);
    request(permission);
}

void SystemPermissionController::openSettings(SystemPermission permission) {
    const platform::PermissionSettings settings = m_permissions.settings(permission);
    if (!settings.program.isEmpty()) {
        const auto started = m_launcher.spawnDetached(settings.program, settings.arguments);
        if (started)
            return;
        Q_EMIT guidanceShown(permission,
                             settings.guidance.isEmpty()
                                 ? started.error().message
                                 : started.error().message + QLatin1Char(' ') + settings.guidance);
        return;
    }
    Q_EMIT guidanceShown(permission, settings.guidance);
}

} // namespace talvorn
