// The stored fan profile library as the application loads it (and as a settings import brings it in):
// whatever passes the loader must encode to bytes that pass it again, unchanged.
#include "fuzz/FuzzCheck.h"
#include "shared/FanProfileLibrary.h"

#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto library = talvorn::FanProfileLibrary::validated(bytes)) {
        require(library->version == 1 && library->profiles.size() <= 32, "a loaded library keeps its limits", bytes);
        const auto again = talvorn::FanProfileLibrary::validated(library->encode());
        require(again.has_value() && *again == *library, "a loaded library stores and loads again unchanged", bytes);
    }
    return 0;
}
