#pragma once

#include "platform/permissions/SystemPermission.h"

#include <QObject>
#include <QString>
#include <set>

namespace talvorn {

namespace platform {
class Permissions;
class ProcessLauncher;
} // namespace platform

// The one shared path by which pages ask for a privacy permission. It never reports whether a
// permission is granted: callers read the Permissions facility again later. Main thread only.
class SystemPermissionController final : public QObject {
    Q_OBJECT
public:
    // Both must outlive the controller.
    SystemPermissionController(platform::Permissions& permissions, platform::ProcessLauncher& launcher,
                               QObject* parent = nullptr);

    // Nothing happens where the session already gives the permission; where it refuses, the settings
    // open (openSettings). While the session's answer is still on its way, the request waits for it and
    // then does the same, once however often it was asked in the meantime.
    void request(platform::SystemPermission permission);
    // Starts the desktop's settings panel for the permission, not waiting for it. Where the desktop
    // has none or it cannot start, what the user must do is announced instead (guidanceShown).
    void openSettings(platform::SystemPermission permission);
    // Whether a request for the permission waits for the session's answer.
    bool isWaitingFor(platform::SystemPermission permission) const { return m_waiting.contains(permission); }

Q_SIGNALS:
    // A sentence or two for the user, saying what to do to give the permission.
    void guidanceShown(platform::SystemPermission permission, const QString& guidance);

private:
    void answered(platform::SystemPermission permission);

    platform::Permissions& m_permissions;
    platform::ProcessLauncher& m_launcher;
    std::set<platform::SystemPermission> m_waiting;
};

} // namespace talvorn
