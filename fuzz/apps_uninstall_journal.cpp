// The Uninstaller's removal record, whatever the bytes: a record that decodes holds a report within
// the record's limits, and writing it again decodes to the same results.
#include "TALVORN/apps/uninstaller/UninstallJournal.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto decoded = talvorn::UninstallJournal::decode(bytes);
    if (!decoded || !*decoded)
        return 0;
    require(talvorn::UninstallJournal::validate(**decoded).has_value(), "a decoded report is within the limits", bytes);
    const auto again = talvorn::UninstallJournal::decode(talvorn::UninstallJournal::encode(*decoded));
    require(again && *again && (*again)->results == (*decoded)->results, "a decoded report survives being written",
            bytes);
    return 0;
}
