/*
 * Converts numbers to and from the little-endian fields of a ZIP archive and computes its
 * checksums and timestamps. The append functions extend the caller's buffer; the read functions
 * check the offset before touching any byte.
 */
#include "TALVORN/files/archives/ZIPFormat.h"

#include <zlib.h>

namespace talvorn {

void appendUInt16LE(quint16 value, QByteArray& buffer)
{
    buffer.append(char(value & 0xFF));
    buffer.append(char((value >> 8) & 0xFF));
}

void appendUInt32LE(quint32 value, QByteArray& buffer)
{
    for (int shift = 0; shift < 32; shift += 8)
        buffer.append(char((value >> shift) & 0xFF));
}

std::expected<quint16, ArchiveError> readUInt16LE(const QByteArray& data, qint64 offset)
{
    // Subtracting from the size keeps a huge offset from overflowing; with 1 byte of data the
    // bound is -1 and every offset fails.
    if (offset < 0 || offset > data.size() - 2)
        return std::unexpected(ArchiveError::invalidZIP());
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData()) + offset;
    return quint16(bytes[0] | (bytes[1] << 8));
}

std::expected<quint32, ArchiveError> readUInt32LE(const QByteArray& data, qint64 offset)
{
    if (offset < 0 || offset > data.size() - 4)
        return std::unexpected(ArchiveError::invalidZIP());
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData()) + offset;
    return quint32(bytes[0]) | (quint32(bytes[1]) << 8) | (quint32(bytes[2]) << 16) | (quint32(bytes[3]) << 24);
}

quint32 zipCRC32(const QByteArray& bytes)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    qint64 done = 0;
    // zlib takes a 32-bit length; entries are at most 128 MiB, but stay correct beyond.
    while (done < bytes.size()) {
        const qint64 piece = std::min<qint64>(bytes.size() - done, 1 << 30);
        // Each piece continues from the checksum so far, so the result equals that of a single
        // pass.
        crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.constData() + done), uInt(piece));
        done += piece;
    }
    return quint32(crc);
}

quint32 dosDateTime(const QDateTime& date)
{
    const QDateTime local = date.toLocalTime();
    const QDate day = local.date();
    const QTime time = local.time();
    // The year has 7 bits counted from 1980, hence 2107; 0x0021 is month 1, day 1 of year 0.
    if (!day.isValid() || day.year() < 1980 || day.year() > 2107)
        return 0x0021u << 16;
    const int hour = time.isValid() ? time.hour() : 0;
    const int minute = time.isValid() ? time.minute() : 0;
    const int second = time.isValid() ? time.second() : 0;
    // Seconds are stored halved, so odd ones round down: 13:45:31 gives 0x6DAF.
    const quint32 dosTime = quint32((hour << 11) | (minute << 5) | (second / 2));
    const quint32 dosDate = quint32(((day.year() - 1980) << 9) | (day.month() << 5) | day.day());
    return (dosDate << 16) | dosTime;
}

} // namespace talvorn
