#include "TALVORN/windows/core/WindowManagementModel.h"

#include "platform/instances/RunningApplications.h"

namespace talvorn {

namespace {

// Window-management applications that may hold the same keys as the window shortcuts. The list only
// informs the user; the same shortcuts are registered whether or not one runs. A program is known by
// its macOS bundle identifier or by the desktop-file id of its Linux build, where it has one.
struct KnownWindowUtility {
    QLatin1StringView bundleID;
    QLatin1StringView desktopFileID;
    // Shown when the running application reports no name of its own.
    QLatin1StringView fallbackName;
};

constexpr KnownWindowUtility knownWindowUtilities[] = {
    {QLatin1StringView("com.knollsoft.Rectangle"), QLatin1StringView(), QLatin1StringView("Rectangle")},
};

bool isKnownAs(const KnownWindowUtility& utility, const QString& identifier) {
    return identifier == utility.bundleID ||
           (!utility.desktopFileID.isEmpty() && identifier == utility.desktopFileID);
}

} // namespace

std::optional<QString> WindowManagementModel::competingWindowUtilityName(const platform::RunningApplication& application) {
    if (application.identifier.isEmpty())
        return std::nullopt;
    for (const KnownWindowUtility& utility : knownWindowUtilities) {
        if (isKnownAs(utility, application.identifier))
            return application.name.isEmpty() ? QString(utility.fallbackName) : application.name;
    }
    return std::nullopt;
}

} // namespace talvorn
