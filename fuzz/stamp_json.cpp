// Stamps and destinations that other tools store as JSON.
#include "TALVORN/output/ArchiveDestination.h"
#include "TALVORN/output/ArchiveStamp.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using namespace talvorn;
using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto stamp = ArchiveStamp::fromJson(bytes)) {
        require(ArchiveStamp::fromJson(stamp->toJson()) == *stamp, "a stamp reads back equal", bytes);
        require(ArchiveStamp::fromJson(stamp->fingerprintJson()) == *stamp, "its fingerprint form reads back equal");
    }
    if (const auto destination = ArchiveDestination::fromJson(bytes))
        require(ArchiveDestination::fromJson(destination->toJson()) == *destination, "a destination reads back equal",
                bytes);
    return 0;
}
