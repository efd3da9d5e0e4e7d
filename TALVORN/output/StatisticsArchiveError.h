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
    // The system's error when the disk refused to write the file (full, read-only): the folder and
    // the file were still as last seen, so the same write may well succeed once that is put right.
    // 0 for every other failure.
    int refusedWrite = 0;

    bool diskRefusedWrite() const { return refusedWrite != 0; }

    static StatisticsArchiveError unavailable(const QString& message) { return {Kind::unavailable, message}; }
    static StatisticsArchiveError invalidFile(const QString& message) { return {Kind::invalidFile, message}; }
    static StatisticsArchiveError invalidFolder(const QString& message) { return {Kind::invalidFolder, message}; }
    static StatisticsArchiveError writeRefused(const QString& message, int error) {
        return {Kind::unavailable, message, error};
    }
};

} // namespace talvorn
