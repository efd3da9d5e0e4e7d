/*
 * Takes a ZIP archive into memory as one snapshot, validates its layout and expands single entries
 * on request. `capture` reads the file between two looks at its stamp and origin mark and hands
 * the bytes to `parse`, which goes from the end record to the central directory and from there to
 * each local header. `parse` accepts an archive only if the entries, the directory and the end
 * record fill it without gap or overlap. `extractEntry` works from the payload offsets that
 * `parse` stored, and only there is data inflated and compared with its CRC-32. The first failure
 * ends the work and comes back as an `ArchiveError`.
 */
#include "TALVORN/files/archives/ZIPContents.h"

#include "TALVORN/files/archives/ZIPFormat.h"
#include "TALVORN/output/ArchiveCreatePlan.h"
#include "TALVORN/output/ArchiveDestination.h"
#include "TALVORN/output/ArchiveEntryPaths.h"
#include "TALVORN/output/ArchiveFileSink.h"
#include "TALVORN/output/FileOps.h"

#include <QFileInfo>

#include <fcntl.h>

#include <QStringDecoder>

#include <zlib.h>

#include <algorithm>
#include <functional>

namespace talvorn {

namespace {

using Unexpected = std::unexpected<ArchiveError>;

Unexpected invalid()
{
    return Unexpected(ArchiveError::invalidZIP());
}

Unexpected unsupported()
{
    return Unexpected(ArchiveError::unsupportedZIP());
}

// Unwraps a checked read into a constant called `name`, or returns its error from the enclosing
// function. It expands to several statements and declares variables, so it cannot be the unbraced
// body of an `if`.
#define TALVORN_ZIP_READ(name, call)                                                                 \
    const auto name##Read = (call);                                                                  \
    if (!name##Read)                                                                                 \
        return Unexpected(name##Read.error());                                                       \
    const auto name = *name##Read

// Without the UTF-8 flag only ASCII names pass, because bytes from 0x80 up would depend on a code
// page that the entry does not state.
std::expected<QString, ArchiveError> decodeEntryName(const QByteArray& bytes, quint16 flags)
{
    if (flags & zip::utf8NameFlag) {
        // `Stateless` makes a character cut off at the end of the name an error, where a stateful
        // decoder would wait for more bytes.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString name = decoder.decode(bytes);
        if (decoder.hasError())
            return unsupported();
        return name;
    }
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return unsupported();
    }
    return QString::fromLatin1(bytes);
}

// Compares what the entry's attributes say with what its name says. For hosts 3 and 19 the top
// four bits of `external` hold the Unix file type: 0x81A40000 gives 0x8, a regular file, and
// 0x41ED0000 gives 0x4, a folder. Other types, such as symbolic links (0xA), are unsupported,
// while type bits of 0 leave only the DOS attribute to check.
std::expected<void, ArchiveError> checkEntryKind(quint16 versionMadeBy, quint32 external, bool directory)
{
    const int host = versionMadeBy >> 8;
    if ((host == 3 || host == 19) && (external & 0xF0000000u) != 0) {
        const quint32 type = external >> 28;
        if (type == 0x4)
            return directory ? std::expected<void, ArchiveError>() : unsupported();
        if (type != 0x8 || directory)
            return unsupported();
    }
    // Only one direction is a contradiction: a name ending in "/" without the DOS folder attribute
    // is still accepted.
    if (!directory && (external & zip::dosDirectoryAttribute))
        return invalid();
    return {};
}

// Walks the records of an extra field: a two-byte id, a two-byte size, then that many bytes. The
// records must fill the field exactly: with a length of 9, one record of size 5 ends at 4 + 5 = 9
// and passes, size 6 overruns, and size 4 leaves one stray byte that cannot be a record header.
std::expected<void, ArchiveError> checkExtraField(const QByteArray& data, qint64 start, qint64 length)
{
    const qint64 end = start + length;
    if (end > data.size())
        return invalid();
    qint64 position = start;
    while (position < end) {
        if (position + 4 > end)
            return invalid();
        TALVORN_ZIP_READ(id, readUInt16LE(data, position));
        TALVORN_ZIP_READ(size, readUInt16LE(data, position + 2));
        if (position + 4 + size > end)
            return invalid();
        // These ids mark ZIP64 sizes and AES encryption; either one would change how the entry's
        // other fields have to be read.
        if (id == 0x0001 || id == 0x9901)
            return unsupported();
        position += 4 + size;
    }
    return {};
}

// The half-open byte range of one entry, from its local header to the end of its data or data
// descriptor.
struct Span {
    qint64 start;
    qint64 end;
};

} // namespace

std::expected<ZIPContents, ArchiveError> ZIPContents::capture(FileOps& ops, const QString& path,
                                                              const ArchiveCancellation& cancellation)
{
    // A relative path would depend on the working directory, so only absolute ones are taken.
    if (!path.startsWith(QLatin1Char('/')))
        return Unexpected(ArchiveError::inaccessible());
    const auto stamp = ArchiveStamp::ofPath(ops, path);
    if (!stamp)
        return Unexpected(stamp.error());
    if (stamp->directory)
        return Unexpected(ArchiveError::unsupportedSource(QFileInfo(path).fileName()));
    const auto opened = ops.openForReading(AT_FDCWD, path.toUtf8());
    if (!opened)
        return Unexpected(ArchiveError::inaccessible());
    // Closes the descriptor on each return below, early or late.
    struct Close {
        FileOps& ops;
        int fd;
        ~Close() { ops.close(fd); }
    } close{ops, *opened};
    // Compares the opened file with the one stamped by path, so a file swapped in between the two
    // calls is noticed.
    const auto openStamp = ArchiveStamp::ofDescriptor(ops, *opened);
    if (!openStamp || !(*openStamp == *stamp))
        return Unexpected(ArchiveError::changed());
    if (auto local = checkSourceItem(path); !local)
        return Unexpected(local.error());
    const auto quarantine = readQuarantine(ops, *opened);
    if (!quarantine)
        return Unexpected(quarantine.error());
    const auto bytes = readWholeFile(ops, *opened, zip::sizeLimit, cancellation);
    if (!bytes)
        return Unexpected(bytes.error());
    // Stamp and origin mark are taken again from the same descriptor after the read. If both are
    // unchanged, the bytes and the mark belong to one state of the file.
    const auto after = ArchiveStamp::ofDescriptor(ops, *opened);
    const auto quarantineAgain = readQuarantine(ops, *opened);
    if (!after || !(*after == *stamp) || !quarantineAgain || *quarantineAgain != *quarantine)
        return Unexpected(ArchiveError::changed());
    return parse(*bytes, QFileInfo(path).fileName(), *quarantine, cancellation);
}

qint64 ZIPContents::fileCount() const
{
    return std::count_if(entries.cbegin(), entries.cend(), [](const ZIPEntry& e) { return !e.directory; });
}

// Every offset and length comes from the archive itself, so each is widened to `qint64` and
// bounded before use. The reads are dereferenced without a test of their own and rely on those
// bounds; keep each check ahead of the reads it covers.
std::expected<ZIPContents, ArchiveError> ZIPContents::parse(const QByteArray& data, const QString& name,
                                                            std::optional<QByteArray> quarantine,
                                                            const ArchiveCancellation& cancellation)
{
    const qint64 length = data.size();
    if (length < zip::endRecordBytes || length > zip::sizeLimit)
        return invalid();
    qint64 endOffset = -1;
    const qint64 lowest = std::max<qint64>(0, length - zip::endRecordSearchBytes);
    // Searches backwards because a comment of up to 65535 bytes may follow the end record. For a
    // 100-byte archive the candidates run from 78 down to 0.
    for (qint64 candidate = length - zip::endRecordBytes; candidate >= lowest; --candidate) {
        if (*readUInt32LE(data, candidate) != zip::endRecordSignature)
            continue;
        // The signature may also occur inside the comment, so a candidate counts only if its
        // comment length, at offset 20, reaches exactly to the end of the data.
        if (candidate + zip::endRecordBytes + *readUInt16LE(data, candidate + 20) == length) {
            endOffset = candidate;
            break;
        }
    }
    if (endOffset < 0)
        return invalid();
    const quint16 thisDisk = *readUInt16LE(data, endOffset + 4);
    const quint16 directoryDisk = *readUInt16LE(data, endOffset + 6);
    const quint16 recordsHere = *readUInt16LE(data, endOffset + 8);
    const quint16 recordsTotal = *readUInt16LE(data, endOffset + 10);
    const quint32 directorySize = *readUInt32LE(data, endOffset + 12);
    const quint32 directoryOffset = *readUInt32LE(data, endOffset + 16);
    // Values with all bits set are ZIP64's way of saying that the real number is stored elsewhere;
    // nonzero disk numbers or differing counts mean a split archive.
    if (thisDisk != 0 || directoryDisk != 0 || recordsHere != recordsTotal || recordsHere == 0xFFFF
        || directorySize == 0xFFFFFFFFu || directoryOffset == 0xFFFFFFFFu)
        return unsupported();
    if (recordsTotal > zip::entryLimit)
        return Unexpected(ArchiveError::limit());
    // The directory has to end where the end record begins. The sum is taken in 64 bits, since two
    // 32-bit values could wrap round to a matching offset.
    if (qint64(directoryOffset) + qint64(directorySize) != endOffset)
        return invalid();

    QList<ZIPEntry> entries;
    QList<Span> spans;
    qint64 expanded = 0;
    qint64 position = directoryOffset;
    for (int index = 0; index < recordsTotal; ++index) {
        if (isCancelled(cancellation))
            return Unexpected(ArchiveError::cancelled());
        // Once the 46 fixed bytes are known to fit, the field reads below cannot fail.
        if (position + zip::centralHeaderBytes > endOffset || *readUInt32LE(data, position) != zip::centralHeaderSignature)
            return invalid();
        const quint16 madeBy = *readUInt16LE(data, position + 4);
        const quint16 needed = *readUInt16LE(data, position + 6);
        const quint16 flags = *readUInt16LE(data, position + 8);
        const quint16 method = *readUInt16LE(data, position + 10);
        const quint32 crc = *readUInt32LE(data, position + 16);
        const quint32 compressedSize = *readUInt32LE(data, position + 20);
        const quint32 size = *readUInt32LE(data, position + 24);
        const quint16 nameLength = *readUInt16LE(data, position + 28);
        const quint16 extraLength = *readUInt16LE(data, position + 30);
        const quint16 commentLength = *readUInt16LE(data, position + 32);
        const quint16 diskStart = *readUInt16LE(data, position + 34);
        const quint32 external = *readUInt32LE(data, position + 38);
        const quint32 localOffset = *readUInt32LE(data, position + 42);
        // The flag mask 0xF7F1 leaves 0x080E: the UTF-8 name flag, the data descriptor flag and
        // bits 1 and 2, which for deflate only describe the compression effort.
        if (needed > zip::versionWritten || (flags & zip::unsupportedFlags) || (method != zip::methodStored && method != zip::methodDeflated)
            || diskStart != 0 || compressedSize == 0xFFFFFFFFu || size == 0xFFFFFFFFu || localOffset == 0xFFFFFFFFu)
            return unsupported();
        if (nameLength == 0 || nameLength > zip::nameBytesLimit || size > zip::sizeLimit || compressedSize > zip::sizeLimit)
            return Unexpected(ArchiveError::limit());
        const qint64 next = position + zip::centralHeaderBytes + nameLength + extraLength + commentLength;
        if (next > endOffset)
            return invalid();
        // The raw bytes are kept beside the decoded path for the comparison with the local
        // header's name.
        const QByteArray nameBytes = data.mid(position + zip::centralHeaderBytes, nameLength);
        TALVORN_ZIP_READ(path, decodeEntryName(nameBytes, flags));
        const bool directory = path.endsWith(QLatin1Char('/'));
        // The result is only tested, not used: a bad name refuses the archive and is not
        // rewritten, so `path` stays as stored.
        if (!sanitizedArchiveEntryPath(path, directory))
            return Unexpected(ArchiveError::unsafePath(path));
        if (auto kind = checkEntryKind(madeBy, external, directory); !kind)
            return Unexpected(kind.error());
        if (auto extra = checkExtraField(data, position + zip::centralHeaderBytes + nameLength, extraLength); !extra)
            return Unexpected(extra.error());
        if (directory && size != 0)
            return invalid();
        // Adds up declared sizes, so an archive that would expand too far is refused before
        // anything is inflated. Four entries of 134217728 bytes just reach the limit of 536870912;
        // one byte more exceeds it.
        expanded += size;
        if (expanded > zip::expandedLimit)
            return Unexpected(ArchiveError::limit());

        const qint64 local = localOffset;
        // Local and central header must agree, so that a reader going by either one sees the same
        // entry. Local headers have to lie before the directory, which also bounds the reads up to
        // offset 29.
        if (local + zip::localHeaderBytes > directoryOffset || *readUInt32LE(data, local) != zip::localHeaderSignature
            || *readUInt16LE(data, local + 4) != needed || *readUInt16LE(data, local + 6) != flags
            || *readUInt16LE(data, local + 8) != method || *readUInt16LE(data, local + 26) != nameLength)
            return invalid();
        const quint16 localExtra = *readUInt16LE(data, local + 28);
        if (local + zip::localHeaderBytes + nameLength > directoryOffset
            || data.mid(local + zip::localHeaderBytes, nameLength) != nameBytes)
            return invalid();
        // The local extra field may differ in length from the central one, so the data offset
        // needs the local value. A header at 0 with a 5-byte name, no extra field and 10
        // compressed bytes gives data from 35 to 45.
        const qint64 dataStart = local + zip::localHeaderBytes + nameLength + localExtra;
        const qint64 dataEnd = dataStart + compressedSize;
        if (dataStart > directoryOffset || dataEnd > directoryOffset)
            return invalid();
        if (auto extra = checkExtraField(data, local + zip::localHeaderBytes + nameLength, localExtra); !extra)
            return Unexpected(extra.error());
        const quint32 localCRC = *readUInt32LE(data, local + 14);
        const quint32 localCompressed = *readUInt32LE(data, local + 18);
        const quint32 localSize = *readUInt32LE(data, local + 22);
        qint64 spanEnd = dataEnd;
        // With this flag the writer may not have known the checksum and sizes when it wrote the
        // local header. Zeros are therefore allowed there, but the descriptor after the data must
        // repeat the central values.
        if (flags & zip::dataDescriptorFlag) {
            const auto zeroOrEqual = [](quint32 value, quint32 central) { return value == 0 || value == central; };
            if (!zeroOrEqual(localCRC, crc) || !zeroOrEqual(localCompressed, compressedSize) || !zeroOrEqual(localSize, size))
                return invalid();
            const auto matches = [&](qint64 at) {
                return *readUInt32LE(data, at) == crc && *readUInt32LE(data, at + 4) == compressedSize
                    && *readUInt32LE(data, at + 8) == size;
            };
            // The descriptor's signature is optional, making it 16 or 12 bytes long; data ending
            // at 45 gives a span ending at 61 or 57. If the signed form does not match, the short
            // one is still tried, as a CRC may happen to equal the signature.
            if (dataEnd + 16 <= directoryOffset && *readUInt32LE(data, dataEnd) == zip::dataDescriptorSignature
                && matches(dataEnd + 4))
                spanEnd = dataEnd + 16;
            else if (dataEnd + 12 <= directoryOffset && matches(dataEnd))
                spanEnd = dataEnd + 12;
            else
                return invalid();
        } else if (localCRC != crc || localCompressed != compressedSize || localSize != size) {
            return invalid();
        }
        if (method == zip::methodStored && compressedSize != size)
            return invalid();
        spans.append(Span{local, spanEnd});
        const int host = madeBy >> 8;
        // Keeps the nine read, write and run bits and drops the file type and the set-id and
        // sticky bits: 0x81ED0000 gives 0755.
        const quint32 permissions = (host == zip::hostUnix || host == 19) ? (external >> 16) & 0777 : 0;
        entries.append(ZIPEntry{path, directory, method, crc, qint64(size), qint64(compressedSize), dataStart, dataEnd,
                                permissions});
        position = next;
    }
    // Bytes left over after the declared number of headers are refused.
    if (position != endOffset)
        return invalid();
    // Directory order need not be file order, so the spans are sorted first. Each must then start
    // where the one before ended: [0, 61) and [61, 120) pass with a directory at 120. Data put in
    // front, gaps, overlaps and two entries sharing one local header all break the chain, and an
    // archive without entries needs its directory at 0.
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
    qint64 expectedStart = 0;
    for (const Span& span : spans) {
        if (span.start != expectedStart)
            return invalid();
        expectedStart = span.end;
    }
    if (expectedStart != directoryOffset)
        return invalid();
    QList<ArchiveEntryPathItem> names;
    names.reserve(entries.size());
    for (const ZIPEntry& entry : entries)
        names.append({entry.path, entry.directory});
    // Clashes between names show only once the complete list is there.
    if (auto unique = uniqueArchiveEntryPaths(names, cancellation); !unique)
        return Unexpected(unique.error());
    // The payload offsets in `entries` index this very `data`, so the two must stay together.
    return ZIPContents{data, name.left(255), entries, std::move(quarantine), QDateTime::currentDateTime()};
}

std::expected<QByteArray, ArchiveError> inflateRaw(const QByteArray& compressed, qint64 expected, const QString& path,
                                                   const ArchiveCancellation& cancellation)
{
    // Besides the limit itself, this keeps the input length within zlib's 32-bit `avail_in`.
    if (expected > zip::sizeLimit || compressed.size() > zip::sizeLimit)
        return Unexpected(ArchiveError::limit());
    const auto corrupt = [&path] { return Unexpected(ArchiveError::corruptEntry(path)); };
    z_stream stream {};
    // Negative window bits select raw deflate with a 32 KiB window. Such a stream carries no
    // checksum, which is why `extractEntry` compares the CRC itself.
    if (inflateInit2(&stream, -15) != Z_OK)
        return corrupt();
    struct End {
        z_stream* stream;
        ~End() { inflateEnd(stream); }
    } end{&stream};
    // zlib's input pointer is not const by default, though `inflate` does not write through it.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.constData()));
    stream.avail_in = uInt(compressed.size());
    // Inflated straight into the entry's bytes, a block at a time: no second copy and no growing.
    QByteArray output(expected, Qt::Uninitialized);
    qint64 filled = 0;
    char spare = 0;
    for (;;) {
        if (isCancelled(cancellation))
            return Unexpected(ArchiveError::cancelled());
        const uInt inputBefore = stream.avail_in;
        const qint64 room = std::min<qint64>(zip::blockBytes, expected - filled);
        // Once the whole size is there, one byte of room tells a stream that would give more.
        stream.next_out = reinterpret_cast<Bytef*>(room > 0 ? output.data() + filled : &spare);
        // For 300000 expected bytes the room is at most 262144, then 37856, then the single spare
        // byte.
        stream.avail_out = room > 0 ? uInt(room) : 1;
        const int result = inflate(&stream, Z_NO_FLUSH);
        // Input that stops before the stream's end finishes here as well, since zlib then reports
        // `Z_BUF_ERROR`.
        if (result != Z_OK && result != Z_STREAM_END)
            return corrupt();
        const qint64 produced = (room > 0 ? room : 1) - qint64(stream.avail_out);
        if (room == 0 && produced > 0)
            return corrupt();
        if (room > 0)
            filled += produced;
        if (result == Z_STREAM_END) {
            // The stream must end together with its input and give exactly the declared size;
            // bytes after its end are corrupt too.
            if (stream.avail_in != 0 || filled != expected)
                return corrupt();
            return output;
        }
        // A round that neither reads nor writes would repeat for ever.
        if (produced == 0 && stream.avail_in == inputBefore)
            return corrupt();
    }
}

std::expected<QByteArray, ArchiveError> ZIPContents::extractEntry(const ZIPEntry& entry,
                                                                  const ArchiveCancellation& cancellation) const
{
    // An entry handed out by this listing is one of its own by address; only another copy is looked for
    // by value, since comparing each entry with every other made extracting many entries quadratic.
    const std::less<const ZIPEntry*> before;
    // `std::less` gives a total order even for pointers into unrelated objects, which a plain `<`
    // does not promise.
    const bool own = !entries.isEmpty() && !before(&entry, entries.constData())
                     && before(&entry, entries.constData() + entries.size());
    if (!own && !entries.contains(entry))
        return invalid();
    // `ZIPContents` is an open struct that can be filled without `parse`, so the range is checked
    // again before a pointer is made from it.
    if (entry.payloadStart < 0 || entry.payloadEnd < entry.payloadStart || entry.payloadEnd > data.size())
        return invalid();
    if (isCancelled(cancellation))
        return Unexpected(ArchiveError::cancelled());
    // Read in place: the listing holds the archive's bytes for as long as this call runs.
    const QByteArray payload = QByteArray::fromRawData(data.constData() + entry.payloadStart,
                                                       entry.payloadEnd - entry.payloadStart);
    QByteArray result;
    if (entry.method == zip::methodDeflated) {
        auto inflated = inflateRaw(payload, entry.size, entry.path, cancellation);
        if (!inflated)
            return inflated;
        result = std::move(*inflated);
    } else if (entry.method == zip::methodStored) {
        // A deep copy, because `payload` only borrows the archive's bytes and the result may
        // outlive them.
        result = QByteArray(payload.constData(), payload.size());
    } else {
        return unsupported();
    }
    // The size test matters for stored entries, as `inflateRaw` has already enforced it for
    // deflated ones; the CRC finds bytes altered without a change of length.
    if (result.size() != entry.size || zipCRC32(result) != entry.crc)
        return Unexpected(ArchiveError::corruptEntry(entry.path));
    if (isCancelled(cancellation))
        return Unexpected(ArchiveError::cancelled());
    return result;
}

} // namespace talvorn
