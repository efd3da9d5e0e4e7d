#pragma once

#include "TALVORN/output/ArchiveCancellation.h"
#include "TALVORN/output/ArchiveEntryPaths.h"
#include "TALVORN/output/ArchiveError.h"
#include "TALVORN/output/ArchiveRecords.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>

#include <expected>

namespace talvorn {

class ArchiveFileSink;

// Writes one ZIP archive entry by entry into an output file: each entry's local header and data go
// to the sink at once, only the central directory waits in memory for `finish`. The whole entry is in
// hand before its header, so there are no data descriptors, no seeking back and no ZIP64.
class ZIPBuildState final {
public:
    explicit ZIPBuildState(ArchiveCancellation cancellation = {});

    // Entries are written as made on Unix, with the UTF-8 name flag and `unixMode`'s permission bits
    // (0: 0644 for a file, 0755 for a folder), so Info-ZIP's unzip takes the names as they are and
    // keeps who may read and run them.
    std::expected<void, ArchiveError> appendEntry(const QString& path, bool directory, const QByteArray& bytes,
                                                  const QDateTime& modified, ArchiveCompression compression,
                                                  ArchiveFileSink& sink, quint32 unixMode = 0);
    // Checks every written name together, writes the central directory and the end record; answers the
    // archive's size.
    std::expected<qint64, ArchiveError> finish(ArchiveFileSink& sink);

    qint64 bytesWritten() const { return m_bytesWritten; }
    qint64 entryCount() const { return m_entryCount; }

private:
    ArchiveCancellation m_cancellation;
    qint64 m_bytesWritten = 0;
    QByteArray m_centralDirectory;
    qint64 m_entryCount = 0;
    QList<ArchiveEntryPathItem> m_entries;
};

// The raw deflate stream (no zlib header or trailer) of the whole buffer.
std::expected<QByteArray, ArchiveError> deflateRaw(const QByteArray& bytes, const ArchiveCancellation& cancellation = {});

} // namespace talvorn
