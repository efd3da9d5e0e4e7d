// The stored speed-test history: any bytes decode to a list or a sentence, and a decoded list encodes to
// bytes that decode to the same list.
#include "TALVORN/extras/speedtest/SpeedTestRecords.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto history = talvorn::speedtest::decodeHistory(bytes);
    if (!history) {
        require(!history.error().isEmpty(), "a refusal says why", bytes);
        return 0;
    }
    const auto again = talvorn::speedtest::decodeHistory(talvorn::speedtest::encodeHistory(*history));
    require(again.has_value(), "an encoded history decodes", bytes);
    require(*again == *history, "the same history after a round trip", bytes);
    return 0;
}
