// The input tweaks' record as the settings keep it: whatever the bytes, reading gives none (no JSON
// object) or a record that is written so that it reads back unchanged.
#include "TALVORN/devices/input/InputTweaksPreferences.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using talvorn::InputTweaksPreferences;
using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto read = InputTweaksPreferences::fromJson(bytes);
    if (!read)
        return 0;
    const auto again = InputTweaksPreferences::fromJson(read->toJson());
    require(again && *again == *read, "a written record reads back unchanged", bytes);
    return 0;
}
