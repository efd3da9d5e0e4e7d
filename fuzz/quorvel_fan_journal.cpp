// The root helper's fan ownership journal, as it reads it back after a crash: a file in its state folder
// that decides which pwm_enable values are written as root. Every line either decodes to an entry that
// is not the forced mode, or is refused; a decoded entry is written as a line that decodes to the same
// entry, so what the helper records it can always give back.
#include "Quorvel/FanHardwareHwmon.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using quorvel::FanHardwareHwmon;
using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QByteArray& line : bytes.split('\n')) {
        const auto entry = FanHardwareHwmon::parseJournalLine(line);
        if (!entry)
            continue;
        require(entry->enable != 1, "the forced mode is never given back", line);
        const auto written = FanHardwareHwmon::journalLine(*entry);
        require(written.has_value(), "a line read back can be written again", line);
        require(FanHardwareHwmon::parseJournalLine(*written) == *entry, "a written line reads back the same", line);
    }
    return 0;
}
