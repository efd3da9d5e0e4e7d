// The folder library as the settings keep it: whatever the bytes, decoding either fails or gives a
// valid library that encodes and decodes again to the same library, inodes up to 2^64 - 1 included.
#include "TALVORN/files/favorites/FolderFavoritesArchive.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using talvorn::FolderFavoritesArchive;
using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto decoded = FolderFavoritesArchive::decode(bytes);
    if (!decoded)
        return 0;
    require(decoded->isValid(), "a decoded library is valid", bytes);
    const auto encoded = decoded->encoded();
    if (!encoded)
        return 0; // a library read from under 2 MiB may still write out longer (escapes, number forms)
    const auto again = FolderFavoritesArchive::decode(*encoded);
    require(again.has_value() && *again == *decoded, "an encoded library reads back unchanged", bytes);
    return 0;
}
