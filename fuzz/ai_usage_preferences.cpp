// The AI usage settings as stored: a value any older or newer copy may have written.
#include "fuzz/FuzzCheck.h"
#include "TALVORN/automation/aiusage/AIUsagePreferences.h"

#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto preferences = talvorn::AIUsagePreferences::fromJson(bytes);
    if (!preferences)
        return 0;
    (void)preferences->isValid();
    const auto again = talvorn::AIUsagePreferences::fromJson(preferences->toJson());
    require(again && again->enabled == preferences->enabled && again->services == preferences->services
                && again->notifyAt == preferences->notifyAt && again->prices.size() == preferences->prices.size(),
            "settings read back as they were written", bytes);
    return 0;
}
