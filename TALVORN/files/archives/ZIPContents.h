#pragma once

#include "TALVORN/output/ArchiveCancellation.h"
#include "TALVORN/output/ArchiveError.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <expected>
#include <optional>

namespace talvorn {

class FileOps;

// One entry of a parsed ZIP archive, in central directory order.
struct ZIPEntry {
    QString path; // as stored; a folder keeps its trailing "/"
    bool directory = false;
    quint16 method = 0;
    quint32 crc = 0;
    qint64 size = 0;
    qint64 compressedSize = 0;
    qint64 payloadStart = 0; // the entry's data in `ZIPContents::data`, half-open
    qint64 payloadEnd = 0;
    quint32 permissions = 0; // from an entry made on Unix; 0: none recorded

    friend bool operator==(const ZIPEntry&, const ZIPEntry&) = default;
};

// A ZIP archive validated whole: the layout, the supported subset, the limits and every name. It is
// accepted whole or refused whole with one error; parsing never decompresses. Holds the archive's
// bytes (shared, never changed), so copies are cheap.
struct ZIPContents {
    QByteArray data;
    QString name;
    QList<ZIPEntry> entries;
    std::optional<QByteArray> quarantine;
    QDateTime loadedAt;

    qint64 fileCount() const;

    // Reads a chosen ZIP file (at most 128 MiB) with its origin mark as one checked snapshot: the file
    // must not change while it is read, then the bytes are parsed.
    static std::expected<ZIPContents, ArchiveError> capture(FileOps& ops, const QString& path,
                                                            const ArchiveCancellation& cancellation = {});

    static std::expected<ZIPContents, ArchiveError> parse(const QByteArray& data, const QString& name,
                                                          std::optional<QByteArray> quarantine,
                                                          const ArchiveCancellation& cancellation = {});

    // The entry's bytes, expanded and checked against its size and CRC-32. Only the archive's own
    // entries are extracted.
    std::expected<QByteArray, ArchiveError> extractEntry(const ZIPEntry& entry,
                                                         const ArchiveCancellation& cancellation = {}) const;
};

// Exactly `expected` bytes from a raw deflate stream, or `corruptEntry(path)`: a stream that would
// give more is stopped within one block.
std::expected<QByteArray, ArchiveError> inflateRaw(const QByteArray& compressed, qint64 expected, const QString& path,
                                                   const ArchiveCancellation& cancellation = {});

} // namespace talvorn
