#pragma once

#include "TALVORN/capture/coordinator/CaptureCoordinator.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeScreenCapture.h"
#include "tests/support/TestSupport.h"

namespace talvorn::testing {

// A capture coordinator on fakes whose captures folder is a fresh temporary one.
struct CaptureCoordinatorInFolder {
    platform::FakeDefaults defaults;
    platform::FakeScreenCapture screen;
    CaptureCoordinator coordinator{(saveFolder(defaults), CaptureCoordinator::Dependencies{defaults, screen})};

private:
    static void saveFolder(platform::FakeDefaults& defaults) {
        CapturePreferences preferences;
        preferences.folderPath = temporaryFolder();
        CapturePreferences::save(preferences, defaults);
    }
};

} // namespace talvorn::testing
