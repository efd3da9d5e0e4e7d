// Another clipboard application's database, read for import: its content is that program's, not ours.
#include "fuzz/clipboard_import.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return talvorn::fuzz::readDatabase(data, size, [](const talvorn::SQLiteReader& reader, const QString& folder) {
        Q_UNUSED(folder);
        return talvorn::ClipboardImporter::readAlfred(reader, folder, 1 << 20);
    });
}
