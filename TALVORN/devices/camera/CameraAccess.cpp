/*
 * Converts camera access states to names and back by scanning one shared table, so both directions
 * agree on each spelling.
 */
#include "TALVORN/devices/camera/CameraAccess.h"

#include <array>
#include <utility>

namespace talvorn {

namespace {

constexpr std::array<std::pair<CameraAccess, const char*>, 5> names{{
    {CameraAccess::unchecked, "unchecked"},
    {CameraAccess::notDetermined, "notDetermined"},
    {CameraAccess::granted, "granted"},
    {CameraAccess::denied, "denied"},
    {CameraAccess::restricted, "restricted"},
}};

} // namespace

QString cameraAccessName(CameraAccess access) {
    for (const auto& [value, name] : names)
        if (value == access)
            return QString::fromLatin1(name);
    // A value without a row in the table gives a null string.
    return {};
}

// Matching is exact and case-sensitive: "granted" gives `granted`, while "Granted" or an empty
// string gives nothing.
std::optional<CameraAccess> cameraAccessFromName(const QString& name) {
    for (const auto& [value, text] : names)
        if (name == QLatin1StringView(text))
            return value;
    return std::nullopt;
}

} // namespace talvorn
