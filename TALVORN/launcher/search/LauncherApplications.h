#pragma once

#include "TALVORN/launcher/search/LauncherEntry.h"
#include "platform/apps/DesktopEntryCatalogue.h"

#include <QList>
#include <QStringList>

namespace talvorn {

// What decides which installed applications a menu of this session lists.
struct LauncherApplicationFilter {
    // The names of $XDG_CURRENT_DESKTOP, matched against OnlyShowIn and NotShowIn.
    QStringList currentDesktops;
    // Where a TryExec program named without a path is looked for ($PATH).
    QStringList executableSearchPath;

    static LauncherApplicationFilter fromEnvironment();
};

// Whether a desktop-file id (without ".desktop") is one of the web browsers a typed web search can be
// opened in.
bool isKnownWebBrowser(const QString& desktopId);

// One launcher entry per application a menu would list, in the catalogue's order: entries hidden from
// menus, from this desktop, or whose TryExec program is not installed are left out. The generic name,
// full name, keywords and program name are the entry's search words. Pure and safe on any thread: it
// touches only the file system (for TryExec).
QList<LauncherEntry> appEntries(const platform::DesktopEntryCatalogue& catalogue,
                                const LauncherApplicationFilter& filter);

// One entry per settings panel of the desktop (entries of the Settings category, also those kept out
// of menus, as desktops list their panels), the first of each title; in the catalogue's order.
QList<LauncherEntry> settingsEntries(const platform::DesktopEntryCatalogue& catalogue,
                                     const LauncherApplicationFilter& filter);

} // namespace talvorn
