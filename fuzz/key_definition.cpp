// The saved definition of Caps Lock's key, which is written back into the keyboard map: whatever the
// bytes, reading gives none or a definition of sound shape (one to four groups, a whole number of
// symbols per group, actions none or one per symbol) that is written so that it reads back unchanged.
#include "platform/input/KeyDefinition.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using talvorn::platform::KeyDefinition;
using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto read = KeyDefinition::fromJson(bytes);
    if (!read)
        return 0;
    require(read->groups() >= 1 && read->groups() <= 4, "one to four groups", bytes);
    require(read->width() >= 1 && read->symbols.size() == read->groups() * read->width(),
            "a whole number of symbols per group", bytes);
    require(read->actions.isEmpty() || read->actions.size() == read->symbols.size(), "actions none or one per symbol",
            bytes);
    const auto again = KeyDefinition::fromJson(read->toJson());
    require(again && *again == *read, "a written definition reads back unchanged", bytes);
    return 0;
}
