#pragma once

#include "TALVORN/output/ArchiveError.h"

#include <QByteArray>
#include <QDateTime>

#include <expected>

namespace talvorn {

// The fields of the ZIP32 subset this tool writes and reads: single volume, 32-bit sizes and offsets,
// stored or raw-deflated entries, UTF-8 or ASCII names, no encryption.
namespace zip {

inline constexpr quint32 localHeaderSignature = 0x04034B50;
inline constexpr quint32 centralHeaderSignature = 0x02014B50;
inline constexpr quint32 endRecordSignature = 0x06054B50;
inline constexpr quint32 dataDescriptorSignature = 0x08074B50;
inline constexpr qint64 localHeaderBytes = 30;
inline constexpr qint64 centralHeaderBytes = 46;
inline constexpr qint64 endRecordBytes = 22;
inline constexpr qint64 endRecordSearchBytes = 65557; // the record and the longest comment
inline constexpr quint16 versionWritten = 20;
inline constexpr quint16 utf8NameFlag = 0x0800;
inline constexpr quint16 dataDescriptorFlag = 0x0008;
inline constexpr quint16 unsupportedFlags = 0xF7F1;
inline constexpr quint16 methodStored = 0;
inline constexpr quint16 methodDeflated = 8;
inline constexpr quint32 dosDirectoryAttribute = 0x10;
inline constexpr quint16 hostUnix = 3;
inline constexpr quint32 unixFileType = 0100000;
inline constexpr quint32 unixDirectoryType = 0040000;
inline constexpr qint64 entryLimit = 5000;
inline constexpr qint64 sizeLimit = 134217728;      // per entry, per compressed entry, per archive
inline constexpr qint64 expandedLimit = 536870912;  // declared sizes of one archive together
inline constexpr qint64 nameBytesLimit = 1024;
inline constexpr qint64 blockBytes = 262144;

} // namespace zip

void appendUInt16LE(quint16 value, QByteArray& buffer);
void appendUInt32LE(quint32 value, QByteArray& buffer);
// A little-endian read at `offset`; any byte beyond the data is `invalidZIP`.
std::expected<quint16, ArchiveError> readUInt16LE(const QByteArray& data, qint64 offset);
std::expected<quint32, ArchiveError> readUInt32LE(const QByteArray& data, qint64 offset);

// The CRC-32 of the ZIP format over `bytes`, from 0.
quint32 zipCRC32(const QByteArray& bytes);
// The MS-DOS date (upper 16 bits) and time (lower 16 bits) of `date` in the local time zone; years
// outside 1980–2107 give 1 January 1980, 00:00:00.
quint32 dosDateTime(const QDateTime& date);

} // namespace talvorn
