// The saved clipboard library: a file in the user's private folder that another program may have
// written or damaged.
#include "TALVORN/clipboard/store/ClipboardLibrary.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using talvorn::ClipboardLibrary;
using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto library = ClipboardLibrary::decoded(bytes);
    if (!library) {
        require(!library.error().message.isEmpty(), "a refused library is reported with a reason");
        return 0;
    }
    require(library->isValid() && library->version == 2, "a decoded library is valid and of the current format", bytes);
    // Whatever loads must save again, and read back as the same library.
    const auto text = library->encoded(true);
    require(text || text.error().kind == talvorn::ClipboardError::Kind::full, "a loaded library encodes", bytes);
    if (text) {
        const auto again = ClipboardLibrary::decoded(*text);
        require(again && *again == *library, "an encoded library reads back equal", bytes);
    }
    return 0;
}
