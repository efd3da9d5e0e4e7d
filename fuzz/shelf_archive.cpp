// The Shelf as the settings keep it: whatever the bytes, decoding either fails or gives a valid
// archive that encodes with its temporary items and decodes again to the same archive.
#include "TALVORN/files/shelf/ShelfArchive.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using talvorn::ShelfArchive;
using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto decoded = ShelfArchive::decoded(bytes);
    if (!decoded)
        return 0;
    require(decoded->isValid(), "a decoded archive is valid", bytes);
    const auto encoded = decoded->encoded(true);
    if (!encoded)
        return 0; // an archive read from under 2 MiB may still write out longer (escapes, number forms)
    const auto again = ShelfArchive::decoded(*encoded);
    require(again.has_value() && *again == *decoded, "an encoded archive reads back unchanged", bytes);
    return 0;
}
