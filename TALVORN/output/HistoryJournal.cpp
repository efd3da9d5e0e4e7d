/*
 * Builds and reads the bytes of a journal, without touching any file itself. The header and frame
 * functions lay out what parse later takes apart, and both sides use the same checksum helpers, so
 * a change to the layout has to be made in both. In parse, a torn end yields the records before
 * it, while damage elsewhere yields an error.
 */
#include "TALVORN/output/HistoryJournal.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <zlib.h>

namespace talvorn {

namespace {

constexpr char magic[] = "TVJRNL01";
constexpr qsizetype magicSize = 8;

quint32 crc(quint32 running, const char* data, qsizetype size) {
    return quint32(::crc32_z(running, reinterpret_cast<const Bytef*>(data), size_t(size)));
}

quint32 crc(const char* data, qsizetype size) {
    return crc(quint32(::crc32_z(0, nullptr, 0)), data, size);
}

// The record's checksum covers its length too, so a length torn or changed is caught like the payload.
quint32 frameChecksum(const char* frame, qsizetype length) {
    // Bytes 4 to 7 hold the checksum itself and are skipped; the sum over the length runs on into
    // the payload.
    return crc(crc(frame, 4), frame + HistoryJournal::frameHead, length);
}

} // namespace

quint32 HistoryJournal::checksum(const QByteArray& bytes) {
    return crc(bytes.constData(), bytes.size());
}

QByteArray HistoryJournal::header(qint64 fileSize, quint32 fileChecksum) {
    QByteArray header(headerSize, Qt::Uninitialized);
    std::memcpy(header.data(), magic, magicSize);
    qToLittleEndian<quint64>(quint64(fileSize), header.data() + 8);
    qToLittleEndian<quint32>(fileChecksum, header.data() + 16);
    // Comes last, as it covers the 20 bytes filled in above.
    qToLittleEndian<quint32>(crc(header.constData(), 20), header.data() + 20);
    return header;
}

QByteArray HistoryJournal::frame(const QByteArray& payload) {
    QByteArray frame(frameHead, Qt::Uninitialized);
    qToLittleEndian<quint32>(quint32(payload.size()), frame.data());
    frame.append(payload);
    qToLittleEndian<quint32>(frameChecksum(frame.constData(), payload.size()), frame.data() + 4);
    return frame;
}

std::expected<HistoryJournal::Read, QString>
HistoryJournal::parse(const QByteArray& bytes, bool fileExists, qint64 fileSize, quint32 fileChecksum) {
    const qsizetype size = bytes.size();
    const char* data = bytes.constData();
    // Compares only the bytes present, so an empty journal or one cut to "TVJ" passes here and
    // counts as a header cut short.
    if (std::memcmp(data, magic, size_t(std::min(size, magicSize))) != 0)
        return std::unexpected(QStringLiteral("The history journal is not a journal of this history."));
    if (size < headerSize)
        return Read{};
    const QString damaged = QStringLiteral("The history journal is damaged before its end.");
    if (qFromLittleEndian<quint32>(data + 20) != crc(data, 20))
        return std::unexpected(damaged);
    if (!fileExists || qFromLittleEndian<quint64>(data + 8) != quint64(fileSize) ||
        qFromLittleEndian<quint32>(data + 16) != fileChecksum)
        return Read{};
    Read read;
    qsizetype at = headerSize;
    while (at < size) {
        if (size - at < frameHead)
            return Read{read.records, false};
        const qsizetype length = qsizetype(qFromLittleEndian<quint32>(data + at));
        if (length > size - at - frameHead)
            return Read{read.records, false};
        if (qFromLittleEndian<quint32>(data + at + 4) != frameChecksum(data + at, length)) {
            // Zeros read as length 0 with checksum 0, which fails because the CRC-32 of four zero
            // bytes is not 0. With more bytes after the record that are not all zero, this is no
            // torn end.
            if (at + frameHead + length == size || std::all_of(data + at, data + size, [](char c) { return c == 0; }))
                return Read{read.records, false};
            return std::unexpected(damaged);
        }
        read.records.append(bytes.mid(at + frameHead, length));
        // A 5-byte payload at 24 puts the next record at 24 + 8 + 5 = 37.
        at += frameHead + length;
    }
    read.appendable = true;
    return read;
}

} // namespace talvorn
