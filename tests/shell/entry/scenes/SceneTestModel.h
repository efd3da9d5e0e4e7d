#pragma once

#include "TALVORN/clipboard/controller/ClipboardController.h"
#include "TALVORN/shell/entry/SafeModeReason.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/model/LocalSettingsStore.h"
#include "platform/Platform.h"
#include "platform/power/Power.h"
#include "platform/testing/FakeAccessibilityTrust.h"
#include "platform/testing/FakeCameraSystem.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeHotKeys.h"
#include "platform/testing/FakeKeepAwake.h"
#include "platform/testing/FakeKeyboardState.h"
#include "platform/testing/FakeNotifications.h"
#include "platform/testing/FakePowerEvents.h"
#include "platform/testing/FakePowerSource.h"
#include "platform/testing/FakeProcessExits.h"
#include "platform/testing/FakeProcessLauncher.h"
#include "platform/testing/FakeRunningApplications.h"
#include "platform/testing/FakeSystemReadings.h"
#include "platform/testing/FakeTrash.h"
#include "platform/testing/FakeUserProcesses.h"
#include "tests/support/TestSupport.h"

#include <functional>
#include <memory>
#include <optional>
#include <source_location>

namespace talvorn::testing {

// The power facilities the statistics controller is built over, as fakes: for a `configure` of a
// model whose views read the statistics.
inline void addStatisticsPower(platform::Platform& platform) {
    platform::Power power;
    power.keepAwake = std::make_unique<platform::FakeKeepAwake>();
    power.events = std::make_unique<platform::FakePowerEvents>();
    power.statisticsEvents = std::make_unique<platform::FakePowerEvents>();
    power.source = std::make_unique<platform::FakePowerSource>();
    power.clock = std::make_unique<platform::FakeContinuousClock>();
    power.processExits = std::make_unique<platform::FakeProcessExits>();
    power.processes = std::make_shared<platform::FakeUserProcesses>();
    power.readings = std::make_shared<platform::FakeSystemReadings>();
    platform.power = std::make_unique<platform::Power>(std::move(power));
}

// The power facilities a camera needs and one camera, "Webcam", as a fake: for a `configure` of a
// model whose views show the camera. Answers the fake, which the platform owns.
inline platform::FakeCameraSystem* addWebcam(platform::Platform& platform) {
    addStatisticsPower(platform);
    auto system = std::make_unique<platform::FakeCameraSystem>();
    platform::CameraHardware webcam;
    webcam.id = webcam.name = QStringLiteral("Webcam");
    system->setCameras({webcam});
    platform::FakeCameraSystem* cameras = system.get();
    platform.cameras = std::move(system);
    return cameras;
}

// A platform made of fakes and an application model over it, for the views, menus and delegate.
struct SceneTestModel {
    // `configure` adds facilities to the platform before the model is built.
    explicit SceneTestModel(std::optional<SafeModeReason> safeMode = std::nullopt, const QVariantMap& saved = {},
                            const std::function<void(platform::Platform&)>& configure = {}) {
        platform.paths = platform::Paths::under(temporaryFolder());
        defaults = std::make_shared<platform::FakeDefaults>(saved);
        platform.defaults = defaults;
        auto running = std::make_unique<platform::FakeRunningApplications>();
        runningApplications = running.get();
        platform.runningApplications = std::move(running);
        auto launcher = std::make_unique<platform::FakeProcessLauncher>();
        processLauncher = launcher.get();
        platform.processLauncher = std::move(launcher);
        platform.keyboardState = std::make_unique<platform::FakeKeyboardState>();
        platform.hotKeys = std::make_unique<platform::FakeHotKeys>();
        platform.accessibilityTrust = std::make_unique<platform::FakeAccessibilityTrust>();
        platform.notifications = std::make_unique<platform::FakeNotifications>();
        platform.trash = std::make_unique<platform::FakeTrash>();
        if (configure)
            configure(platform);
        model = std::make_unique<AppModel>(AppModel::Dependencies{
            .settingsStore = LocalSettingsStore::standard(platform.defaults),
            .platform = platform,
            .safeMode = std::move(safeMode),
            .frontmostWindowProvider = [] { return std::optional<WindowSnapshot>(); },
            .fansReadable = false,
        });
    }

    // The model goes first; work its controllers left on the global pool holds raw pointers to the
    // platform's fakes and ends before the platform goes.
    ~SceneTestModel() {
        model.reset();
        waitForPooledWork();
    }

    // Switching the clipboard history on loads it off the main thread, and the load's end publishes the
    // module's own run state: a test that sets the module's state by hand waits for that first, or on a
    // busy machine the load overwrites what it set.
    [[nodiscard]] bool clipboardSettled(std::source_location where = std::source_location::current()) const {
        return waitUntil(
            [this] {
                const ClipboardController* clipboard = model->clipboard();
                return !clipboard || (clipboard->isLoaded() && !clipboard->isBusy());
            },
            20000, where);
    }

    platform::Platform platform;
    std::shared_ptr<platform::FakeDefaults> defaults;
    platform::FakeRunningApplications* runningApplications = nullptr;
    platform::FakeProcessLauncher* processLauncher = nullptr;
    std::unique_ptr<AppModel> model;
};

} // namespace talvorn::testing
