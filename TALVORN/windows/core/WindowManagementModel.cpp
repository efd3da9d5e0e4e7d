#include "TALVORN/windows/core/WindowManagementModel.h"

#include "platform/instances/RunningApplications.h"

namespace talvorn {

namespace {

// Window-management applications that may hold the same keys as the window shortcuts or move windows
// dragged to an edge. The list only informs the user; the same shortcuts are registered whether or not
// one runs. A program is known by its macOS bundle identifier, or on Linux by its desktop-file id or,
// for a tool started without one (a hot-key daemon from the session's start-up files), by its
// executable's name, which is what the running list reports for it then.
struct KnownWindowUtility {
    QLatin1StringView bundleID;
    QLatin1StringView desktopFileID;
    // Shown when the running application reports no name of its own.
    QLatin1StringView fallbackName;
};

constexpr KnownWindowUtility knownWindowUtilities[] = {
    {QLatin1StringView("com.knollsoft.Rectangle"), QLatin1StringView(), QLatin1StringView("Rectangle")},
    {QLatin1StringView(), QLatin1StringView("quicktile"), QLatin1StringView("QuickTile")},
    {QLatin1StringView(), QLatin1StringView("x-tile"), QLatin1StringView("X Tile")},
    {QLatin1StringView(), QLatin1StringView("zentile"), QLatin1StringView("Zentile")},
    {QLatin1StringView(), QLatin1StringView("xpytile"), QLatin1StringView("xpytile")},
    {QLatin1StringView(), QLatin1StringView("devilspie2"), QLatin1StringView("Devil's Pie 2")},
    {QLatin1StringView(), QLatin1StringView("sxhkd"), QLatin1StringView("sxhkd")},
    {QLatin1StringView(), QLatin1StringView("xbindkeys"), QLatin1StringView("xbindkeys")},
};

bool isKnownAs(const KnownWindowUtility& utility, const QString& identifier) {
    return (!utility.bundleID.isEmpty() && identifier == utility.bundleID) ||
           (!utility.desktopFileID.isEmpty() && identifier == utility.desktopFileID);
}

} // namespace

QString WindowManagementModel::takenShortcutAdvice(const QString& windowManager) {
    const QString manager = windowManager.isEmpty() ? QStringLiteral("the window manager") : windowManager;
    return QStringLiteral("Choose another combination, or free it in %1's key bindings or in the program that "
                          "holds it.")
        .arg(manager);
}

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
