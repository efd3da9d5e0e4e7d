// The captures folder's index, a file any program can write: whatever the bytes, decoding never
// crashes, a decoded index encodes to what decodes equal, and normalising its records is stable.
#include "TALVORN/capture/library/CaptureLibraryIndex.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using talvorn::CaptureLibraryIndex;
using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto index = CaptureLibraryIndex::fromJson(bytes);
    if (!index)
        return 0;
    const auto again = CaptureLibraryIndex::fromJson(index->toJson());
    require(again.has_value() && *again == *index, "an index reads back as it was written", bytes);
    for (const auto& record : index->records) {
        const auto once = record.normalized();
        require(once.normalized() == once, "normalising a record twice changes nothing", bytes);
        require(once.tags.size() <= 24, "at most 24 tags", bytes);
        for (const QString& tag : once.tags)
            require(!tag.isEmpty() && tag.trimmed() == tag, "tags are trimmed and never empty", bytes);
    }
    return 0;
}
