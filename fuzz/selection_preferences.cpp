// The selection bar's stored settings, as any program writing the defaults may have left them:
// reading ends, and what was read is written and read back unchanged.
#include "TALVORN/launcher/selectionbar/SelectionAction.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto read = talvorn::SelectionPreferences::decode(bytes);
    if (!read)
        return 0;
    const auto again = talvorn::SelectionPreferences::decode(read->encode());
    require(again.has_value(), "a written record reads back", bytes);
    require(again->enabled == read->enabled && again->hidden == read->hidden &&
                again->excludedBundleIDs == read->excludedBundleIDs &&
                again->pausedUntil.has_value() == read->pausedUntil.has_value(),
            "a written record reads back unchanged", bytes);
    return 0;
}
