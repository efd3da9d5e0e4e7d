#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <optional>

namespace talvorn::platform {

// The four privacy permissions the application asks for through one shared path. Stored and passed
// around by raw value, never by ordinal.
enum class SystemPermission {
    accessibility,
    screenRecording,
    camera,
    microphone,
};

// Every case, in declaration order.
inline constexpr std::array<SystemPermission, 4> allSystemPermissions{
    SystemPermission::accessibility, SystemPermission::screenRecording, SystemPermission::camera,
    SystemPermission::microphone};

QString rawValue(SystemPermission permission);
// None for any text that is not exactly one of the raw values.
std::optional<SystemPermission> systemPermissionFromRawValue(QStringView raw);
// The display title ("Screen Recording").
QString title(SystemPermission permission);

} // namespace talvorn::platform
