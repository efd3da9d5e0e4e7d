// The battery history file as it lies in a folder the user chose: whatever the bytes, decoding never
// crashes; an accepted record encodes and decodes back to itself and stays accepted.
#include "TALVORN/power/battery/BatteryHistoryFile.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using talvorn::BatteryHistoryFile;
using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto decoded = BatteryHistoryFile::decode(bytes);
    if (!decoded || !BatteryHistoryFile::isValid(decoded->version, decoded->points))
        return 0;
    const auto again = BatteryHistoryFile::decode(decoded->encode());
    require(again.has_value(), "an accepted history encodes to bytes that decode", bytes);
    require(again->points.size() == decoded->points.size(), "the round trip keeps every point", bytes);
    require(BatteryHistoryFile::isValid(again->version, again->points), "the round trip stays accepted", bytes);
    for (qsizetype i = 0; i < again->points.size(); ++i)
        require(again->points[i].segment == decoded->points[i].segment, "segments survive the round trip", bytes);
    return 0;
}
