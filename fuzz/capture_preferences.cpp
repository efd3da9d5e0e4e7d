// The capture preferences as the settings keep them: whatever the bytes, loading gives valid
// preferences and never writes, and a save keeps data that did not load under the recovery key before
// it writes what reads back unchanged.
#include "TALVORN/capture/library/CapturePreferences.h"
#include "fuzz/FuzzCheck.h"
#include "platform/testing/FakeDefaults.h"

#include <cstddef>
#include <cstdint>

using talvorn::CapturePreferences;
using talvorn::fuzz::require;
using talvorn::platform::FakeDefaults;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    FakeDefaults defaults;
    defaults.setValue(CapturePreferences::key, bytes);

    const CapturePreferences loaded = CapturePreferences::load(defaults);
    require(defaults.data(CapturePreferences::key) == bytes, "loading the preferences never writes", bytes);
    require(loaded.isValid(), "loaded preferences are always valid", bytes);

    CapturePreferences changed = loaded;
    changed.showsCursor = !changed.showsCursor;
    CapturePreferences::save(changed, defaults);
    if (const auto kept = defaults.data(CapturePreferences::recoveryKey))
        require(*kept == bytes, "undecodable preferences are kept byte for byte", bytes);
    require(CapturePreferences::load(defaults) == changed, "saved preferences read back unchanged", bytes);
    return 0;
}
