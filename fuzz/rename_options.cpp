// The rename options as the settings or a transfer file hand them over: decoding fails or gives
// options that encode and decode again to the same options, and a name made from valid options is
// always a valid name.
#include "TALVORN/files/rename/RenamePlanning.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using talvorn::files::RenameOptions;
using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto decoded = RenameOptions::decode(bytes);
    if (!decoded)
        return 0;
    const auto again = RenameOptions::decode(decoded->encoded());
    require(again.has_value() && *again == *decoded, "encoded options read back unchanged", bytes);
    if (!decoded->isValid())
        return 0;
    for (const char* original : {"IMG_0001.jpg", "archive.tar.gz", ".bashrc", "notes"}) {
        const auto name = decoded->proposedName(QString::fromLatin1(original), 7);
        require(!name || talvorn::files::isValidRenameName(*name), "a proposed name is a valid name", bytes);
    }
    return 0;
}
