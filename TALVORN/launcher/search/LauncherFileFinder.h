#pragma once

#include "TALVORN/launcher/search/LauncherRecords.h"

#include <QList>
#include <QString>
#include <atomic>
#include <chrono>

namespace talvorn {

// Files of the home folder by name, for the launcher. There is no desktop-wide file index to ask on
// every Linux desktop, so each search walks the home folder itself, bounded: it never follows a link,
// never enters a hidden folder or a node_modules folder, stops at the deadline or after `entryLimit`
// entries, and answers what it found by then. Blocks: call it off the main thread.
class LauncherFileFinder final {
public:
    struct Limits {
        std::chrono::milliseconds deadline = std::chrono::seconds(5);
        qsizetype entryLimit = 400000;
    };
    static constexpr qsizetype examinedLimit = 200;
    static constexpr qint64 recentSeconds = 14 * 24 * 3600;

    LauncherFileFinder() = delete;

    // File rows of `home`, most recently used (read or changed) first, at most `limit`: for a text,
    // files whose name contains it (case and accents aside); for an empty text, files used in the
    // last 14 days. Of the matches only the 200 most recent are looked at, and paths of packages
    // (".app"), "/Library/" folders, hidden items and node_modules are dropped. `cancelled` ends the
    // walk early with no rows.
    static QList<LauncherResult> find(const QString& home, const QString& text, int limit, const std::atomic<bool>& cancelled,
                                      Limits limits);
    static QList<LauncherResult> find(const QString& home, const QString& text, int limit, const std::atomic<bool>& cancelled) {
        return find(home, text, limit, cancelled, Limits{});
    }

    // The row of one file: its name, its folder with the home folder as "~"; opens, shows in the file
    // manager, copies its path.
    static LauncherResult fileRow(const QString& path, const QString& home);
};

} // namespace talvorn
