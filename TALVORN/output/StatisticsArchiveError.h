#pragma once

#include <QString>

namespace talvorn {

// Why the history store refused to open or write a history file.
struct StatisticsArchiveError {
    enum class Kind {
        // No folder, the file cannot be opened or has vanished, the written file is not a regular file.
        unavailable,
        // Not a regular file, too large, changed while read or since it was last read or written, or
        // not accepted.
        invalidFile,
        // The bookmark is too large, stale or unresolvable; not a local folder, a symbolic link, or the
        // folder's identity changed.
        invalidFolder,
    };

    Kind kind = Kind::unavailable;
    QString message;

    static StatisticsArchiveError unavailable(const QString& message) { return {Kind::unavailable, message}; }
    static StatisticsArchiveError invalidFile(const QString& message) { return {Kind::invalidFile, message}; }
    static StatisticsArchiveError invalidFolder(const QString& message) { return {Kind::invalidFolder, message}; }
};

} // namespace talvorn
