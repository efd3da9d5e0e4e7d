// A typed timer length: whatever the user types in the Timer page's field or after "timer" in the
// Launcher.
#include "TALVORN/launcher/timer/Timer.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto seconds = talvorn::parseTimerDuration(QString::fromUtf8(bytes)))
        require(*seconds > 0, "a read length is positive", bytes);
    return 0;
}
