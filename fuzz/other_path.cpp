// Entry names of other archive formats, as libarchive hands them over in any encoding.
#include "TALVORN/files/archives/OtherArchiveListing.h"
#include "TALVORN/output/ArchiveEntryPaths.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using namespace talvorn;
using talvorn::fuzz::require;

// Decodes the input bytes to one name, cleans it as a file and again as a folder, and requires
// sanitizedArchiveEntryPath to accept each cleaned result.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString name = decodeArchivePathBytes(bytes);
    for (const bool directory : {false, true}) {
        // An empty result passes unchecked; a returned path is checked under the same directory
        // flag.
        if (const auto path = sanitizedOtherArchivePath(name, directory))
            require(sanitizedArchiveEntryPath(*path, directory).has_value(), "a cleaned name passes the path rules",
                    bytes);
    }
    return 0;
}
