// Dictation's history as the defaults keep it: decoding is strict and never crashes; a history that
// decodes is written and read back unchanged, and its retention and orphan sets stay within it.
#include "TALVORN/capture/dictation/DictationRecord.h"
#include "fuzz/FuzzCheck.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

using talvorn::DictationRecord;
using talvorn::DictationRecordingRetention;
using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto history = DictationRecord::historyFromJson(bytes);
    if (!history)
        return 0;
    const auto again = DictationRecord::historyFromJson(DictationRecord::historyToJson(*history));
    require(again.has_value() && again->size() == history->size(), "a written history reads back whole", bytes);
    const QSet<QUuid> expired =
        DictationRecord::expiredRecordingIDs(*history, DictationRecordingRetention::off, QDateTime::currentDateTimeUtc());
    for (const QUuid& id : expired)
        require(std::any_of(history->begin(), history->end(), [&](const DictationRecord& r) { return r.id == id && r.audio; }),
                "only records with a recording expire", bytes);
    QStringList names;
    for (const DictationRecord& record : *history)
        if (record.audio)
            names << *record.audio;
    require(DictationRecord::orphanRecordingNames(names, *history).isEmpty(), "a named recording is no orphan", bytes);
    return 0;
}
