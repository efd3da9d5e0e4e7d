// The teleprompter's stored record as the defaults keep it: whatever the bytes, decoding either fails
// or gives settings within their bounds, and a decoded record encodes to one that reads back equal.
#include "TALVORN/launcher/teleprompter/TeleprompterScript.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using talvorn::TeleprompterPreferences;
using talvorn::TeleprompterStored;
using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto stored = TeleprompterStored::fromJson(bytes);
    if (!stored)
        return 0;
    const TeleprompterPreferences& p = stored->preferences;
    require(p.wordsPerMinute >= 60 && p.wordsPerMinute <= 260 && p.fontSize >= 16 && p.fontSize <= 56,
            "decoded settings are within their bounds", bytes);
    const auto again = TeleprompterStored::fromJson(stored->toJson());
    require(again.has_value() && again->preferences == p && again->scripts == stored->scripts,
            "a decoded record round-trips", bytes);
    for (const auto& script : stored->scripts)
        static_cast<void>(script.title());
    return 0;
}
