#pragma once

#include "platform/permissions/SystemPermission.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QObject;

namespace talvorn::platform {

enum class PermissionStatus {
    // The session has not answered yet; a change notification follows once it does.
    notDetermined,
    authorized,
    // Refused, or impossible here (no device, no portal, not an X11 session).
    denied,
};

// Where the user can give a permission that the session does not give by itself.
struct PermissionSettings {
    // The desktop's settings panel for it, started as `program` (an absolute path) with `arguments`;
    // `program` is empty when the desktop has no panel that could help.
    QString program;
    QStringList arguments;
    // What the user must do, in full sentences; shown when there is no panel or it cannot start.
    QString guidance;

    friend bool operator==(const PermissionSettings&, const PermissionSettings&) = default;
};

// The session's answer to each privacy permission and the place to change it. Main thread only:
// status() is read and handlers are called there; no call blocks.
class Permissions {
public:
    using ChangeHandler = std::function<void(SystemPermission)>;

    virtual ~Permissions();

    // Read afresh on every call, except where the answer arrives asynchronously (then the last one).
    virtual PermissionStatus status(SystemPermission permission) const = 0;
    virtual PermissionSettings settings(SystemPermission permission) const = 0;

    // Calls `handler` after an asynchronous answer changed status(permission), until `context` is
    // destroyed.
    void onChanged(QObject* context, ChangeHandler handler);

protected:
    void notifyChanged(SystemPermission permission);

private:
    struct Listener {
        QPointer<QObject> context;
        ChangeHandler handler;
    };
    std::vector<Listener> m_listeners;
};

} // namespace talvorn::platform
