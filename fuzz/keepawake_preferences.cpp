// The keep-awake preferences as the settings keep them: whatever the bytes, loading gives usable
// preferences (limit within 5 to 50, only valid shortcuts) and never writes, and the first save keeps
// undecodable data under the recovery key before it writes what reads back unchanged.
#include "TALVORN/power/keepawake/KeepAwakeSettings.h"
#include "fuzz/FuzzCheck.h"
#include "platform/testing/FakeDefaults.h"

#include <cstddef>
#include <cstdint>

using talvorn::KeepAwakePreferences;
using talvorn::KeepAwakeSettings;
using talvorn::fuzz::require;
using talvorn::platform::FakeDefaults;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    auto defaults = std::make_shared<FakeDefaults>();
    const QString key(KeepAwakeSettings::preferencesKey);
    defaults->setValue(key, bytes);
    KeepAwakeSettings settings(defaults);

    const KeepAwakePreferences loaded = settings.loadKeepAwakePreferences();
    require(defaults->data(key) == bytes, "loading the preferences never writes", bytes);
    require(loaded.lowBatteryPercentage >= KeepAwakePreferences::lowestBatteryLimit &&
                loaded.lowBatteryPercentage <= KeepAwakePreferences::highestBatteryLimit,
            "the battery limit is always within 5 to 50", bytes);
    require(!loaded.shortcuts || loaded.shortcuts->isValid(), "only valid shortcuts are loaded", bytes);

    settings.saveKeepAwakePreferences(loaded);
    const QString recovery = key + QString(KeepAwakeSettings::recoverySuffix);
    if (const auto kept = defaults->data(recovery))
        require(*kept == bytes, "undecodable preferences are kept byte for byte", bytes);
    require(settings.loadKeepAwakePreferences() == loaded, "saved preferences read back unchanged", bytes);
    return 0;
}
