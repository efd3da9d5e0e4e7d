#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <expected>

namespace talvorn {

// The bytes of a history file's journal: a header naming the file it extends, then records.
//   header: "TVJRNL01", the file's size (u64), its CRC-32 (u32), the CRC-32 of these 20 bytes (u32)
//   record: its length (u32), the CRC-32 of the length's 4 bytes and the payload (u32), the payload
// All numbers little-endian.
struct HistoryJournal {
    static constexpr qsizetype headerSize = 24;
    static constexpr qsizetype frameHead = 8;

    struct Read {
        QList<QByteArray> records;
        // The journal extends the file and ends with a whole record: one appended now is read back.
        bool appendable = false;
    };

    static quint32 checksum(const QByteArray& bytes);
    static QByteArray header(qint64 fileSize, quint32 fileChecksum);
    static QByteArray frame(const QByteArray& payload);

    // What a journal read whole holds for the file of that size and checksum (none when `fileExists` is
    // false). Only a crash can leave a torn journal, and only at its end: a header cut short, a last
    // record cut short or failing its checksum, or a tail of zeros a lost write left behind. Those are
    // left out, as is a journal that names another file (left from before the file was last written
    // whole: the file holds its records). Anything else that does not read is refused with the full
    // sentence that says why, rather than replaced.
    static std::expected<Read, QString> parse(const QByteArray& bytes, bool fileExists, qint64 fileSize,
                                              quint32 fileChecksum);
};

} // namespace talvorn
