// Mouse scrolling's record as the settings keep it: whatever the bytes, reading gives none (too large,
// no JSON object, another version) or a version-1 record that is written so that it reads back
// unchanged.
#include "TALVORN/devices/input/MouseScrollPreferences.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using talvorn::MouseScrollPreferences;
using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto read = MouseScrollPreferences::fromJson(bytes);
    if (!read)
        return 0;
    require(read->version == 1, "only version 1 is read", bytes);
    const auto again = MouseScrollPreferences::fromJson(read->toJson());
    require(again && *again == *read, "a written record reads back unchanged", bytes);
    return 0;
}
