// The radial menu's record as the settings keep it: whatever the bytes, reading gives none (no JSON
// object) or a record the ring can use (a mouse button within 2 to 6, an Everywhere ring, at most eight
// slices a ring), and that record is written so that it reads back unchanged.
#include "TALVORN/devices/radial/RadialPreferences.h"
#include "fuzz/FuzzCheck.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

using talvorn::RadialMenu;
using talvorn::RadialPreferences;
using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto read = RadialPreferences::fromJson(bytes);
    if (!read)
        return 0;
    require(read->mouseButton >= RadialPreferences::lowestMouseButton &&
                read->mouseButton <= RadialPreferences::highestMouseButton,
            "the mouse button is always within 2 to 6", bytes);
    require(std::ranges::any_of(read->menus, [](const RadialMenu& menu) { return !menu.appBundleID; }),
            "an Everywhere ring always exists", bytes);
    require(std::ranges::all_of(read->menus, [](const RadialMenu& menu) { return std::ssize(menu.items) <= RadialMenu::maximumItems; }),
            "no ring holds more than eight slices", bytes);
    const auto again = RadialPreferences::fromJson(read->toJson());
    require(again && *again == *read, "a written record reads back unchanged", bytes);
    return 0;
}
