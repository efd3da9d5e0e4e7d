/*
 * Turns each permission into its stored text and its display title, and stored text back into a
 * permission. The way back compares with rawValue() itself, so there is no second table to keep in
 * step.
 */
#include "platform/permissions/SystemPermission.h"

namespace talvorn::platform {

QString rawValue(SystemPermission permission) {
    switch (permission) {
    case SystemPermission::accessibility:
        return QStringLiteral("accessibility");
    case SystemPermission::screenRecording:
        return QStringLiteral("screenRecording");
    case SystemPermission::camera:
        return QStringLiteral("camera");
    case SystemPermission::microphone:
        return QStringLiteral("microphone");
    }
    return {};
}

// The comparison is case-sensitive: "camera" is found, the title "Camera" is not. A new case must
// also be added to allSystemPermissions, or its raw value will not be recognised here.
std::optional<SystemPermission> systemPermissionFromRawValue(QStringView raw) {
    for (const SystemPermission permission : allSystemPermissions) {
        if (raw == rawValue(permission))
            return permission;
    }
    return std::nullopt;
}

QString title(SystemPermission permission) {
    switch (permission) {
    case SystemPermission::accessibility:
        return QStringLiteral("Input control");
    case SystemPermission::screenRecording:
        return QStringLiteral("Screen Recording");
    case SystemPermission::camera:
        return QStringLiteral("Camera");
    case SystemPermission::microphone:
        return QStringLiteral("Microphone");
    }
    return {};
}

} // namespace talvorn::platform
