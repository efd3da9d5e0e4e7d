#pragma once

#include "TALVORN/output/ArchiveCancellation.h"
#include "TALVORN/output/ArchiveError.h"
#include "TALVORN/output/ArchiveStamp.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <expected>
#include <optional>

namespace talvorn {

class FileOps;

// One chosen item: a reference that finds it again, its path for display, its stamp when chosen.
struct ArchiveSourceRoot {
    QUuid id;
    QByteArray bookmark;
    QString path;
    ArchiveStamp stamp;
};

// One captured file or folder below (or being) a chosen item.
struct ArchiveSourceEntry {
    QUuid rootID;
    QString relativePath; // empty for the root itself
    QString archivePath;  // the root's name, then the relative path
    ArchiveStamp stamp;
};

// The chosen files and folders, captured at once within the limits, each with its stamp; read back
// later entry by entry, and only while every stamp on the way still matches.
struct ArchiveCreatePlan {
    static constexpr qsizetype maximumRoots = 200;
    static constexpr qsizetype maximumEntries = 5000;
    static constexpr qint64 fileLimit = 134217728;
    static constexpr qint64 totalLimit = 536870912;

    QList<ArchiveSourceRoot> roots;
    QList<ArchiveSourceEntry> entries; // sorted by archive path
    QDateTime capturedAt;
    qint64 totalBytes = 0;

    qint64 fileCount() const;

    // Blocking; off the main thread. Refuses links, devices, FIFOs, other volumes below a chosen
    // folder, items on network or FUSE volumes, and anything past the limits.
    static std::expected<ArchiveCreatePlan, ArchiveError> capture(FileOps& ops, const QStringList& paths,
                                                                  const ArchiveCancellation& cancellation = {});

    struct Source {
        QByteArray contents; // empty for a folder
        std::optional<QByteArray> quarantine;
        quint32 mode = 0; // the item's type and permission bits
    };
    // The entry's bytes and origin mark, only while the root and every folder on the way are the
    // captured ones and the entry is unchanged.
    static std::expected<Source, ArchiveError> verifySources(FileOps& ops, const ArchiveSourceEntry& entry,
                                                             const ArchiveSourceRoot& root,
                                                             const ArchiveCancellation& cancellation = {});
};

// The whole content of an open regular file of at most `limit` bytes, unchanged while it was read.
std::expected<QByteArray, ArchiveError> readWholeFile(FileOps& ops, int fd, qint64 limit,
                                                      const ArchiveCancellation& cancellation = {});

} // namespace talvorn
