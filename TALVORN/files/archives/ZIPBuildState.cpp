/*
 * Builds a ZIP archive piece by piece into a sink that the caller passes to each call. Each
 * `appendEntry` writes a local header and its data at once, while the matching central directory
 * record collects in memory. `finish` comes last and writes those records and the end record.
 * `m_bytesWritten` links the two stages: it gives each entry its offset and finally the start of
 * the central directory, so both need the same sink, with nothing else written in between.
 */
#include "TALVORN/files/archives/ZIPBuildState.h"

#include "TALVORN/files/archives/ZIPFormat.h"
#include "TALVORN/output/ArchiveFileSink.h"

#include <zlib.h>

namespace talvorn {

ZIPBuildState::ZIPBuildState(ArchiveCancellation cancellation)
    : m_cancellation(std::move(cancellation))
{
}

// Compresses in one pass over the whole input, draining the output block by block. Cancellation is
// checked before each block, and both the input and the growing output are held to `sizeLimit`.
std::expected<QByteArray, ArchiveError> deflateRaw(const QByteArray& bytes, const ArchiveCancellation& cancellation)
{
    if (bytes.size() > zip::sizeLimit)
        return std::unexpected(ArchiveError::limit());
    z_stream stream {};
    // Negative window bits make zlib emit a bare deflate stream without its own header and
    // checksum, which is the form a ZIP entry holds.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::unexpected(ArchiveError::writeFailed());
    // Frees zlib's state on every return below; it is declared only after the init succeeded.
    struct End {
        z_stream* stream;
        ~End() { deflateEnd(stream); }
    } end{&stream};
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    QByteArray buffer(zip::blockBytes, Qt::Uninitialized);
    QByteArray output;
    for (;;) {
        if (isCancelled(cancellation))
            return std::unexpected(ArchiveError::cancelled());
        stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
        stream.avail_out = uInt(buffer.size());
        // All input is supplied up front, so every call passes `Z_FINISH`. `Z_OK` then means that
        // the block filled up and more output is waiting.
        const int result = deflate(&stream, Z_FINISH);
        if (result != Z_OK && result != Z_STREAM_END)
            return std::unexpected(ArchiveError::writeFailed());
        const qint64 produced = buffer.size() - qint64(stream.avail_out);
        if (output.size() + produced > zip::sizeLimit)
            return std::unexpected(ArchiveError::limit());
        output.append(buffer.constData(), produced);
        if (result == Z_STREAM_END) {
            if (stream.avail_in != 0)
                return std::unexpected(ArchiveError::writeFailed());
            return output;
        }
        // A round that neither ends the stream nor yields bytes would repeat forever.
        if (produced == 0)
            return std::unexpected(ArchiveError::writeFailed());
    }
}

// All checks run before the first write, so an entry refused by them leaves the sink and the
// totals as they were.
std::expected<void, ArchiveError> ZIPBuildState::appendEntry(const QString& path, bool directory,
                                                             const QByteArray& bytes, const QDateTime& modified,
                                                             ArchiveCompression compression, ArchiveFileSink& sink,
                                                             quint32 unixMode)
{
    if (isCancelled(m_cancellation))
        return std::unexpected(ArchiveError::cancelled());
    if (m_entryCount >= zip::entryLimit || bytes.size() > zip::sizeLimit)
        return std::unexpected(ArchiveError::limit());
    QString name = path;
    if (directory) {
        if (!bytes.isEmpty())
            return std::unexpected(ArchiveError::limit());
        if (!name.endsWith(QLatin1Char('/')))
            name += QLatin1Char('/');
    }
    if (!sanitizedArchiveEntryPath(name, directory))
        return std::unexpected(ArchiveError::unsafePath(name));
    const QByteArray nameBytes = name.toUtf8();

    quint16 method = zip::methodStored;
    QByteArray compressed;
    const bool deflated = !directory && !bytes.isEmpty() && compression == ArchiveCompression::deflate;
    if (deflated) {
        auto result = deflateRaw(bytes, m_cancellation);
        if (!result)
            return std::unexpected(result.error());
        // Deflated data is kept only when strictly smaller: 100 bytes that deflate to 100 or more
        // are stored as they are.
        if (result->size() < bytes.size()) {
            method = zip::methodDeflated;
            compressed = std::move(*result);
        }
    }
    const QByteArray& data = method == zip::methodDeflated ? compressed : bytes;
    // The checksum covers the uncompressed bytes, even when the entry is deflated.
    const quint32 crc = zipCRC32(bytes);
    const quint32 stamp = dosDateTime(modified);

    // The local header and the central directory's record share these fields, in this order.
    const auto appendEntryFields = [&](QByteArray& record) {
        appendUInt16LE(zip::versionWritten, record);
        appendUInt16LE(zip::utf8NameFlag, record);
        appendUInt16LE(method, record);
        appendUInt16LE(quint16(stamp & 0xFFFF), record);
        appendUInt16LE(quint16(stamp >> 16), record);
        appendUInt32LE(crc, record);
        appendUInt32LE(quint32(data.size()), record);
        appendUInt32LE(quint32(bytes.size()), record);
        appendUInt16LE(quint16(nameBytes.size()), record);
    };

    QByteArray header;
    appendUInt32LE(zip::localHeaderSignature, header);
    appendEntryFields(header);
    appendUInt16LE(0, header);
    header.append(nameBytes);
    // The central directory is not counted here; `finish` checks the full total.
    if (m_bytesWritten + header.size() + data.size() > zip::sizeLimit)
        return std::unexpected(ArchiveError::limit());

    // Taken before the header is written. If the first entry is `a.txt` with 10 stored bytes, its
    // header takes 30 + 5 bytes, so the next entry's offset is 45.
    const qint64 offset = m_bytesWritten;
    if (auto written = sink.write(header); !written)
        return written;
    if (auto written = sink.write(data); !written)
        return written;

    QByteArray central;
    appendUInt32LE(zip::centralHeaderSignature, central);
    appendUInt16LE(quint16(zip::hostUnix << 8) | zip::versionWritten, central);
    appendEntryFields(central);
    // Extra field length, comment length, disk number and internal attributes, all zero.
    for (int i = 0; i < 4; ++i)
        appendUInt16LE(0, central);
    // A mode without permission bits falls back to the defaults. Setuid, setgid and sticky bits
    // are dropped, so 04755 becomes 0755.
    const quint32 permissions = (unixMode & 07777) != 0 ? (unixMode & 0777) : (directory ? 0755u : 0644u);
    const quint32 type = directory ? zip::unixDirectoryType : zip::unixFileType;
    // The Unix type and permissions fill the upper 16 bits, the DOS attribute the lower ones.
    appendUInt32LE(((type | permissions) << 16) | (directory ? zip::dosDirectoryAttribute : 0), central);
    appendUInt32LE(quint32(offset), central);
    central.append(nameBytes);
    m_centralDirectory.append(central);

    // Advanced only once both writes succeeded. A failed write may leave bytes in the sink that
    // this total lacks, so later offsets would be wrong if appending went on.
    m_bytesWritten += header.size() + data.size();
    ++m_entryCount;
    m_entries.append({name, directory});
    return {};
}

std::expected<qint64, ArchiveError> ZIPBuildState::finish(ArchiveFileSink& sink)
{
    if (isCancelled(m_cancellation))
        return std::unexpected(ArchiveError::cancelled());
    // Names are compared with each other only here, so a clash surfaces after the entries' data
    // has been written.
    if (auto unique = uniqueArchiveEntryPaths(m_entries, m_cancellation); !unique)
        return std::unexpected(unique.error());
    const qint64 total = m_bytesWritten + m_centralDirectory.size() + zip::endRecordBytes;
    if (total > zip::sizeLimit)
        return std::unexpected(ArchiveError::limit());
    QByteArray end;
    appendUInt32LE(zip::endRecordSignature, end);
    appendUInt16LE(0, end);
    appendUInt16LE(0, end);
    appendUInt16LE(quint16(m_entryCount), end);
    appendUInt16LE(quint16(m_entryCount), end);
    appendUInt32LE(quint32(m_centralDirectory.size()), end);
    // The central directory starts right where the last entry's data ended.
    appendUInt32LE(quint32(m_bytesWritten), end);
    appendUInt16LE(0, end);
    if (auto written = sink.write(m_centralDirectory); !written)
        return std::unexpected(written.error());
    if (auto written = sink.write(end); !written)
        return std::unexpected(written.error());
    return total;
}

} // namespace talvorn
