#pragma once

#include <QString>

class QProcessEnvironment;

namespace talvorn::platform {

// Where TALVORN keeps its files. The Parts' "Application Support/TALVORN" is applicationSupport.
struct Paths {
    QString config;             // the user-defaults domain lives here ($XDG_CONFIG_HOME/TALVORN)
    QString applicationSupport; // $XDG_DATA_HOME/TALVORN (~/.local/share/TALVORN)
    QString caches;             // $XDG_CACHE_HOME/TALVORN
    QString state;              // $XDG_STATE_HOME/TALVORN (~/.local/state/TALVORN): what a run leaves the next
    QString temporary;          // the user's temporary folder
    QString runtime;            // $XDG_RUNTIME_DIR (user-private sockets), else a private folder
    QString autostart;          // $XDG_CONFIG_HOME/autostart: what the desktop starts at login

    // From the XDG base-directory variables, each with its standard fallback below the home folder
    // when unset, empty or not absolute. Creates nothing: each folder's user creates it.
    static Paths fromEnvironment();
    static Paths fromEnvironment(const QProcessEnvironment& environment);
    // Every folder below one root; for tests.
    static Paths under(const QString& root);
};

} // namespace talvorn::platform
