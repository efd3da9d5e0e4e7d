#pragma once

#include "TALVORN/launcher/search/LauncherEntry.h"
#include "platform/apps/DesktopEntryCatalogue.h"

#include <QList>
#include <QString>

namespace talvorn {

// Where the Chromium-family browsers of this user keep their bookmarks.
struct LauncherBookmarkLocations {
    struct Browser {
        // The browser's profiles folder: its own "Bookmarks" file, or "Default" and "Profile N" below it.
        QString folder;
        // The desktop-file id of the browser, whose entry gives the rows their icon.
        QString desktopId;
    };
    QList<Browser> browsers;

    // Chrome, Chromium, Brave, Edge, Vivaldi and Opera under $XDG_CONFIG_HOME, then their Flatpak and
    // Snap homes.
    static LauncherBookmarkLocations forHome(const QString& home, const QString& configHome);
    static LauncherBookmarkLocations fromEnvironment();
};

// One entry per readable web bookmark of the browsers, in the order read: at most 4000 bookmarks are
// collected, at most six profiles a browser are read, only http and https addresses count, each
// address once, and sign-in pages are left out. Whatever cannot be read is left out. Safe on any
// thread: it only reads files (and the catalogue, which is immutable).
QList<LauncherEntry> bookmarkEntries(const LauncherBookmarkLocations& locations,
                                     const platform::DesktopEntryCatalogue* catalogue = nullptr);

} // namespace talvorn
