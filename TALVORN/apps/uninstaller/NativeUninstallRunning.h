#pragma once

#include "TALVORN/apps/uninstaller/UninstallRunningChecking.h"

#include <QString>

namespace talvorn {

// Walks the user's processes under a /proc root: one of them is the application when its executable
// lies at or under the payload, its environment names the AppImage or the menu entry it was started
// from, or its systemd unit (an "app-…" scope or service) names the desktop id. Errs on the side of
// "running": a terminal started from the app counts too.
class NativeUninstallRunning final : public UninstallRunningChecking {
public:
    static constexpr qint64 environmentByteLimit = 131'072;

    explicit NativeUninstallRunning(QString procRoot = QStringLiteral("/proc"), quint32 user = currentUser());
    bool isRunning(const UninstallApplication& app) override;

    // Whether a cgroup v2 unit name (escapes already in it) belongs to the desktop id.
    static bool unitNamesApplication(const QString& unit, const QString& id);
    static quint32 currentUser();

private:
    QString m_procRoot;
    quint32 m_user;
};

} // namespace talvorn
