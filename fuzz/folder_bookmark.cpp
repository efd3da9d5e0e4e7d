// A saved folder's bookmark as the settings keep it (also one brought in by an import): whatever the
// bytes, reading gives an absolute path or nothing, and a path read writes back to the same path.
#include "TALVORN/files/favorites/FolderAccess.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using talvorn::FolderAccess;
using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto path = FolderAccess::bookmarkPath(bytes);
    if (!path)
        return 0;
    require(path->startsWith(QLatin1Char('/')), "a bookmark leads only to an absolute path", bytes);
    require(FolderAccess::bookmarkPath(FolderAccess::bookmarkFor(*path)) == path, "a bookmark's path writes back unchanged", bytes);
    return 0;
}
