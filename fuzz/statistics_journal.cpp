// The statistics archive's journal as it lies beside the archive in a folder the user chose: whatever
// the bytes, reading never crashes; what it gives back, framed again, is the journal it read (all of it
// when a record can be appended, a part from its start when its end was torn); every record that
// decodes as a change encodes to one that decodes the same.
//   input: one byte (0: the bytes are the whole journal; else: they follow a header naming the file)
#include "TALVORN/output/HistoryJournal.h"
#include "TALVORN/statistics/archive/StatisticsArchiveChange.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using talvorn::HistoryJournal;
using talvorn::StatisticsArchiveChange;
using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const QByteArray input(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    constexpr qint64 fileSize = 1234;
    constexpr quint32 fileChecksum = 0xC0FFEE;
    const QByteArray bytes = data[0] == 0 ? input : HistoryJournal::header(fileSize, fileChecksum) + input;
    const auto read = HistoryJournal::parse(bytes, true, fileSize, fileChecksum);
    if (!read) {
        require(!read.error().isEmpty(), "a refusal says why", bytes);
        return 0;
    }
    if (!read->records.isEmpty() || read->appendable) {
        QByteArray again = HistoryJournal::header(fileSize, fileChecksum);
        for (const QByteArray& record : read->records)
            again += HistoryJournal::frame(record);
        require(read->appendable ? again == bytes : bytes.startsWith(again), "the records are the journal's", bytes);
    }
    for (const QByteArray& record : read->records) {
        const auto change = StatisticsArchiveChange::decode(record);
        if (!change)
            continue;
        const auto decoded = StatisticsArchiveChange::decode(change->encode());
        require(decoded.has_value() && decoded->removed == change->removed &&
                    decoded->added.size() == change->added.size(),
                "a decoded change round-trips", bytes);
    }
    return 0;
}
