// An AppImage's ELF headers and ".upd_info" section, whatever the bytes: never read past them, and any
// update information found is short text.
#include "TALVORN/apps/inventory/AppImageFile.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView image(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<QString> found = talvorn::AppImageFile::updateInformation(image);
    require(!found || (!found->isEmpty() && found->size() <= talvorn::AppImageFile::maximumUpdateInformation),
            "update information is short text", image.toByteArray());
    static_cast<void>(talvorn::AppImageFile::isAppImageHeader(image));
    return 0;
}
