// The log scanner's summary file: its own, but a damaged or foreign one must be refused, never crash.
#include "fuzz/FuzzCheck.h"
#include "TALVORN/automation/aiscanner/AIUsageScanner.h"

#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto files = talvorn::aiscan::decodeSummary(bytes, QStringLiteral("/h"));
    if (!files)
        return 0;
    const auto again = talvorn::aiscan::decodeSummary(talvorn::aiscan::encodeSummary(QStringLiteral("/h"), *files),
                                                      QStringLiteral("/h"));
    require(again && *again == *files, "a summary read back as it was written", bytes);
    return 0;
}
