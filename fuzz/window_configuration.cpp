// The window settings as an imported file brings them: the whole configuration record, and the
// behaviour record on its own as the settings keep it.
#include "TALVORN/windows/core/WindowConfiguration.h"
#include "TALVORN/vocabulary/WindowManagementPreferences.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using talvorn::WindowConfiguration;
using talvorn::WindowManagementPreferences;
using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    // A valid record is what an import applies and the settings then keep: it must read back as
    // written.
    if (const auto configuration = WindowConfiguration::fromJsonData(bytes);
        configuration && configuration->isValid()) {
        const auto again = WindowConfiguration::fromJsonData(configuration->toJsonData());
        require(again && *again == *configuration, "a valid window configuration reads back as written", bytes);
    }
    if (const auto behavior = WindowManagementPreferences::fromJsonData(bytes); behavior && behavior->isValid()) {
        const auto again = WindowManagementPreferences::fromJsonData(behavior->toJsonData());
        require(again && *again == *behavior, "valid window behaviour reads back as written", bytes);
    }
    return 0;
}
