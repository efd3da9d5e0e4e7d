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
        // The desktop's list of recently used files ("$XDG_DATA_HOME/recently-used.xbel"), read for
        // an empty text; none when empty.
        QString recentlyUsed;
    };
    // The most of the recently used list that is read; the desktop keeps it far smaller.
    static constexpr qint64 recentlyUsedBytes = 8 * 1024 * 1024;
    static constexpr qsizetype examinedLimit = 200;
    static constexpr qint64 recentSeconds = 14 * 24 * 3600;

    LauncherFileFinder() = delete;

    // File rows of `home`, most recently used (read or changed) first, at most `limit`: for a text,
    // files whose name contains it (case and accents aside); for an empty text, files used in the
    // last 14 days, by their own times or by when the recently used list says they were used. Of the matches only the 200 most recent are looked at, and paths of packages
    // (".app"), "/Library/" folders, hidden items and node_modules are dropped. `cancelled` ends the
    // walk early with no rows.
    static QList<LauncherResult> find(const QString& home, const QString& text, int limit, const std::atomic<bool>& cancelled,
                                      Limits limits);
    static QList<LauncherResult> find(const QString& home, const QString& text, int limit, const std::atomic<bool>& cancelled) {
        return find(home, text, limit, cancelled, Limits{});
    }

    // The local files of a recently used list (XBEL) with the last time each was added, changed or
    // visited (seconds since 1970), in the list's order. Only a regular file is read, at most
    // `recentlyUsedBytes`; entities are not expanded. Anything unreadable gives what was read by then.
    static QList<std::pair<QString, qint64>> recentlyUsedFiles(const QString& path);

    // A file or folder whose name matched, with its last use (seconds since 1970).
    struct Hit {
        QString path;
        qint64 lastUsed = 0;
    };
    // Case and accents aside: "Résumé" and "resume" fold to one name.
    static QString folded(const QString& text);
    // The rows of what a search of `root` matched for the folded text `wanted`: for an empty text the
    // recently used list is merged in; most recent first, the 200 most recent looked at, the dropped
    // paths left out, at most `limit`.
    static QList<LauncherResult> rank(QList<Hit> hits, const QString& wanted, const QString& root, int limit,
                                      const Limits& limits);

    // The row of one file: its name, its folder with the home folder as "~"; opens, shows in the file
    // manager, copies its path.
    static LauncherResult fileRow(const QString& path, const QString& home);
};

} // namespace talvorn
