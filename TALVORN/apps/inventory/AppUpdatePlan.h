#pragma once

#include "TALVORN/apps/inventory/InstalledApplication.h"

#include <QStringList>
#include <QUrl>

namespace talvorn {

// What an update check of some applications asks, decided before it starts so that the user is told
// exactly which servers it will contact: each application's route, the applications it covers and
// the hosts.
namespace AppUpdatePlan {

enum class Route {
    // A system package: the package cache of the system's updater, on this computer.
    packageCache,
    // A Flatpak application: its remote.
    flatpak,
    // An AppImage whose update information names an HTTPS zsync control file.
    updateFeed,
    none,
};

inline constexpr int maximumApplications = 400;

// 3 to 255 bytes, at least one ".", only ASCII letters, digits, "-" and ".".
bool isPlausibleBundleIdentifier(const QString& id);
// A name a command may take as one argument: letters, digits and ._+@- only, never first a "-".
bool isSafeArgument(const QString& name);
Route route(const InstalledApplication& app);
// The applications a check covers, in order: those with a route, at most 400.
QList<InstalledApplication> checkableApplications(const QList<InstalledApplication>& apps);
// The hosts such a check contacts, lower case, sorted: the update feeds' hosts and, with a Flatpak
// application among them, its remotes' hosts.
QStringList contactedHosts(const QList<InstalledApplication>& apps, const QStringList& flatpakRemoteHosts);
// Whether a check of these reads the system's package cache.
bool readsPackageCache(const QList<InstalledApplication>& apps);
// The confirmation's paragraph: what the check contacts, what it does not send, and the servers.
QString notice(const QStringList& hosts, bool readsPackageCache);

} // namespace AppUpdatePlan

} // namespace talvorn
