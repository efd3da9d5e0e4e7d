// The statistics archive file as it lies in a folder the user chose: whatever the bytes, decoding never
// crashes; an accepted archive encodes to bytes that decode to an archive that is still accepted, with
// every point's identity and measures in place.
#include "TALVORN/statistics/archive/StatisticsArchiveFile.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using talvorn::StatisticsArchiveFile;
using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto decoded = StatisticsArchiveFile::decode(bytes);
    if (!decoded || !decoded->isValid())
        return 0;
    const auto again = StatisticsArchiveFile::decode(decoded->encode());
    require(again.has_value(), "an accepted archive encodes to bytes that decode", bytes);
    require(again->isValid(), "the round trip stays accepted", bytes);
    require(again->points.size() == decoded->points.size(), "the round trip keeps every point", bytes);
    for (qsizetype i = 0; i < again->points.size(); ++i) {
        require(again->points[i].id == decoded->points[i].id, "identities survive the round trip", bytes);
        require(again->points[i].metrics.keys() == decoded->points[i].metrics.keys(), "measures survive",
                bytes);
    }
    return 0;
}
