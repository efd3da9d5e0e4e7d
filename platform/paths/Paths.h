#pragma once

#include <QString>

namespace talvorn::platform {

// Where TALVORN keeps its files. The Parts' "Application Support/TALVORN" is applicationSupport.
struct Paths {
    QString config;             // the user-defaults domain lives here ($XDG_CONFIG_HOME/TALVORN)
    QString applicationSupport; // $XDG_DATA_HOME/TALVORN (~/.local/share/TALVORN)
    QString caches;             // $XDG_CACHE_HOME/TALVORN
    QString temporary;          // the user's temporary folder
    QString runtime;            // $XDG_RUNTIME_DIR (user-private sockets), else a private folder

    static Paths fromEnvironment();
    // Every folder below one root; for tests.
    static Paths under(const QString& root);
};

} // namespace talvorn::platform
