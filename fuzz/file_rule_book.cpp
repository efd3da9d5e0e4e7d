// The File Rules book as it is read from disk: whatever the bytes, decoding fails or gives a book that
// encodes and decodes again to the same book, and a book the check accepts once is accepted again.
#include "TALVORN/files/rules/FileRuleBook.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using talvorn::files::FileRuleBook;
using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto decoded = FileRuleBook::decode(bytes);
    if (!decoded)
        return 0;
    const auto again = FileRuleBook::decode(decoded->encoded());
    require(again.has_value() && *again == *decoded, "an encoded book reads back unchanged", bytes);
    require(again->validate().has_value() == decoded->validate().has_value(), "a book's validity survives a save", bytes);
    return 0;
}
