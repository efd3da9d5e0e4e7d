// The capture shortcut map as stored: whatever the bytes, decoding either refuses them or gives only
// valid shortcuts of known actions, and what it gives encodes to a map that decodes to itself.
#include "TALVORN/capture/coordinator/CaptureShortcutAction.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using talvorn::CaptureShortcutMap;
using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto decoded = CaptureShortcutMap::decode(bytes);
    if (!decoded)
        return 0;
    require(bytes.size() <= CaptureShortcutMap::maximumStoredBytes, "an over-long map is never read", bytes);
    for (const auto& shortcut : *decoded)
        require(shortcut.isValid(), "only valid shortcuts are read", bytes);
    require(CaptureShortcutMap::decode(CaptureShortcutMap::encode(*decoded)) == decoded,
            "a read map writes back to itself", bytes);
    return 0;
}
