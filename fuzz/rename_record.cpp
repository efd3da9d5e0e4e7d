// The last batch's rename record as it is read back after a crash or from an old version: whatever
// the bytes, decoding fails or gives a record that encodes and decodes again to the same record, and
// a record valid once stays valid.
#include "TALVORN/files/rename/RenameRecordStore.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using talvorn::files::RenameReceipt;
using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto decoded = RenameReceipt::decode(bytes);
    if (!decoded)
        return 0;
    const auto again = RenameReceipt::decode(decoded->encoded());
    require(again.has_value() && *again == *decoded, "an encoded record reads back unchanged", bytes);
    require(again->isValid() == decoded->isValid(), "a record's validity survives a save", bytes);
    return 0;
}
