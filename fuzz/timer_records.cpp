// The timer's saved preferences and run: records in the defaults that an older or newer copy, or a
// damaged store, may have left.
#include "TALVORN/launcher/timer/Timer.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using talvorn::TimerPreferences;
using talvorn::TimerRun;
using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto preferences = TimerPreferences::decoded(bytes)) {
        const TimerPreferences normalized = preferences->normalized();
        require(normalized.normalized() == normalized, "normalising twice changes nothing", bytes);
        require(TimerPreferences::decoded(normalized.encoded()) == normalized, "preferences read back equal", bytes);
    }
    if (const auto run = TimerRun::decoded(bytes)) {
        const auto again = TimerRun::decoded(run->encoded());
        require(again.has_value(), "a loaded run encodes and reads back", bytes);
        // Whatever the record, the clock texts and the focus step stay defined.
        (void)talvorn::formatRoundedClock(run->remaining(run->anchor).value_or(0));
        (void)talvorn::formatMinutesSeconds(run->shownSeconds(run->anchor));
        (void)run->progress(run->anchor);
        (void)run->nextPart(TimerPreferences{}, run->anchor);
    }
    return 0;
}
