/*
 * Decides how each application can be checked for updates and words the notice shown before a
 * check. The route function is the single rule the rest builds on: it picks the applications to
 * keep, the hosts to name and whether the package cache is read. Host list and cache flag both
 * start from the same capped selection, so they describe the same applications.
 */
#include "TALVORN/apps/inventory/AppUpdatePlan.h"

#include <algorithm>

namespace talvorn::AppUpdatePlan {

// Accepts 3 to 255 bytes of ASCII letters, digits, dashes and dots with at least one dot, so "a.b"
// is the shortest kind that passes and "org.my_app" fails on its underscore.
bool isPlausibleBundleIdentifier(const QString& id) {
    const qsizetype bytes = id.toUtf8().size();
    // A leading dash would reach flatpak as an option; no application ID starts with one.
    if (bytes < 3 || bytes > 255 || !id.contains(QLatin1Char('.')) || id.startsWith(QLatin1Char('-')))
        return false;
    return std::all_of(id.begin(), id.end(), [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
               (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') || c == QLatin1Char('.');
    });
}

bool isSafeArgument(const QString& name) {
    if (name.isEmpty() || name.size() > 255 || name.startsWith(QLatin1Char('-')))
        return false;
    return std::all_of(name.begin(), name.end(), [](QChar c) {
        // The ASCII test is needed because isLetterOrNumber() also accepts letters of other
        // scripts. "libstdc++6" passes, while "name:arch" fails on the colon.
        return c.unicode() < 128 && (c.isLetterOrNumber() || QStringLiteral("._+@-").contains(c));
    });
}

// The order sets the priority, and an application that fails one test can still match a later one:
// a system package whose name is refused is still checked through its HTTPS feed if it has one.
Route route(const InstalledApplication& app) {
    if (app.updater == AppUpdater::system && isSafeArgument(app.package))
        return Route::packageCache;
    if (app.sourceHint == QLatin1String("Flatpak") && isPlausibleBundleIdentifier(app.package))
        return Route::flatpak;
    if (app.updateFeed && app.updateFeed->scheme() == QLatin1String("https") && !app.updateFeed->host().isEmpty())
        return Route::updateFeed;
    return Route::none;
}

QList<InstalledApplication> checkableApplications(const QList<InstalledApplication>& apps) {
    QList<InstalledApplication> kept;
    for (const InstalledApplication& app : apps) {
        // Skipped before the cap is tested, so applications without a route don't use up places.
        if (route(app) == Route::none)
            continue;
        if (kept.size() == maximumApplications)
            break;
        kept << app;
    }
    return kept;
}

QStringList contactedHosts(const QList<InstalledApplication>& apps, const QStringList& flatpakRemoteHosts) {
    QStringList hosts;
    bool flatpak = false;
    for (const InstalledApplication& app : checkableApplications(apps)) {
        const Route way = route(app);
        if (way == Route::updateFeed)
            hosts << app.updateFeed->host().toLower();
        flatpak |= way == Route::flatpak;
    }
    // Remote hosts are added once for the whole list, and only if a Flatpak application made it
    // into the selection.
    if (flatpak)
        for (const QString& host : flatpakRemoteHosts)
            hosts << host.toLower();
    // std::unique removes only neighbouring duplicates, so the sort has to come first; lowering
    // the case beforehand lets different spellings of a host merge.
    std::sort(hosts.begin(), hosts.end());
    hosts.erase(std::unique(hosts.begin(), hosts.end()), hosts.end());
    return hosts;
}

bool readsPackageCache(const QList<InstalledApplication>& apps) {
    const QList<InstalledApplication> checked = checkableApplications(apps);
    return std::any_of(checked.begin(), checked.end(),
                       [](const InstalledApplication& app) { return route(app) == Route::packageCache; });
}

QString notice(const QStringList& hosts, bool readsPackageCache) {
    // Names at most 12 hosts and counts the rest: 15 hosts give the first 12 followed by ", and 3
    // more".
    QString shown = hosts.mid(0, 12).join(QStringLiteral(", "));
    if (hosts.size() > 12)
        shown += QStringLiteral(", and %1 more").arg(hosts.size() - 12);
    if (hosts.isEmpty())
        shown = QStringLiteral("none");
    QString text = QStringLiteral("TALVORN asks each app's own update server, or its Flatpak remote for Flatpak apps, "
                                  "about that app only.");
    if (readsPackageCache)
        text += QStringLiteral(" For system packages, TALVORN reads the system's updater's package cache on this "
                               "computer and contacts no server.");
    return text + QStringLiteral(" Your list of apps isn't sent anywhere else, and no app is downloaded or installed. "
                                 "Servers: ") +
           shown + QStringLiteral(".");
}

} // namespace talvorn::AppUpdatePlan
