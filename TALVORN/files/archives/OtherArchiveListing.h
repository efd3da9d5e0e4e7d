#pragma once

#include "TALVORN/files/archives/ArchiveFailure.h"
#include "TALVORN/output/ArchiveCancellation.h"
#include "TALVORN/output/ArchiveRecords.h"
#include "TALVORN/output/ArchiveStamp.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <expected>
#include <functional>
#include <optional>

namespace talvorn {

class ArchiveOutputWriter;
class FileOps;

// One entry an extraction of another format will write.
struct OtherArchiveEntry {
    QString path; // sanitized, relative, no leading or trailing "/"
    bool directory = false;
    qint64 size = 0; // 0 for a folder, and when the header declares none
    bool sizeDeclared = false;
    bool encrypted = false;
    qint64 header = 0; // ordinal among all headers, left-out ones counted

    friend bool operator==(const OtherArchiveEntry&, const OtherArchiveEntry&) = default;
};

using ArchiveProgressHandler = std::function<void(const ArchiveProgress&)>;

// An archive of another format as libarchive lists it: what extraction will write, what is left out,
// and the stamp of every part when it was listed, so an extraction (and the Trash after it) acts only
// on the very files that were previewed.
struct OtherArchiveListing {
    QStringList paths; // the archive's files in reading order, first part first
    QString name;
    QString format;
    QList<OtherArchiveEntry> entries;
    qint64 skipped = 0;
    bool encrypted = false;
    bool raw = false;
    std::optional<QByteArray> quarantine;
    QList<ArchiveStamp> partStamps; // one per path
    QDateTime loadedAt;
    // The user confirmed an expansion past `expansionRatio` times the archive's size.
    bool largeExpansionConfirmed = false;

    static constexpr qint64 entryLimit = 100000;
    static constexpr qint64 expansionRatio = 1000;
    // The archive's parts together, as listed.
    qint64 archiveBytes() const;
    // What extraction may write before it asks: `expansionRatio` times the archive, none once confirmed.
    std::optional<qint64> expansionLimit() const;

    static std::expected<OtherArchiveListing, ArchiveFailure>
    read(FileOps& ops, const QStringList& paths, const std::optional<QString>& password, bool raw,
         std::optional<QByteArray> quarantine, const ArchiveCancellation& cancellation = {});

    // Every part is still the file that was listed, unchanged (full stamp equality); else `changed`.
    std::expected<void, ArchiveError> verifyParts(FileOps& ops) const;

    struct SingleRoot {
        QString name;
        bool folder = false;
    };
    std::optional<SingleRoot> singleRoot() const;
    qint64 fileCount() const;

    // Writes the listed entries through `writer` (already made when a folder output); answers the bytes
    // written. Entries are matched by header ordinal and each header must still clean to its listed
    // path; data beyond a declared size is refused, and data of undeclared size stops with `noSpace`
    // before the free-space margin would be crossed.
    std::expected<qint64, ArchiveFailure>
    extract(FileOps& ops, const std::optional<QString>& password, ArchiveOutputWriter& writer,
            const std::optional<QString>& stripPrefix, const std::optional<QString>& singleFileName,
            const ArchiveProgressHandler& progress, const ArchiveCancellation& cancellation = {}) const;
};

// The margin of free space extraction always leaves.
inline constexpr qint64 otherArchiveFreeSpaceMargin = 50000000;

bool isOtherArchiveFile(const QString& path);
bool isCompressedFileName(const QString& path);
QStringList otherArchiveParts(const QString& path);
// The cleaned relative path of an entry, or none when it must be left out.
std::optional<QString> sanitizedOtherArchivePath(const QString& name, bool directory);
QString decodeArchivePathBytes(const QByteArray& bytes);

} // namespace talvorn
