#include "platform/Platform.h"

#include "platform/accessibility/AccessibilityTrust.h"
#include "platform/accessibility/AccessibilityTrustUnsupported.h"
#include "platform/accessibility/AccessibilityTrustX11.h"
#include "platform/appearance/Appearance.h"
#include "platform/appearance/AppearancePortal.h"
#include "platform/defaults/Defaults.h"
#include "platform/defaults/DefaultsJsonFile.h"
#include "platform/files/Trash.h"
#include "platform/files/TrashFreedesktop.h"
#include "platform/hotkeys/HotKeys.h"
#include "platform/hotkeys/HotKeysUnsupported.h"
#include "platform/hotkeys/HotKeysXcb.h"
#include "platform/instances/RunningApplications.h"
#include "platform/instances/RunningApplicationsProc.h"
#include "platform/instances/WindowActivation.h"
#include "platform/instances/WindowActivationUnsupported.h"
#include "platform/instances/WindowActivationXcb.h"
#include "platform/keyboard/KeyboardState.h"
#include "platform/keyboard/KeyboardStateUnsupported.h"
#include "platform/keyboard/KeyboardStateX11.h"
#include "platform/notifications/Notifications.h"
#include "platform/notifications/NotificationsDBus.h"
#include "platform/processes/ProcessLauncher.h"
#include "platform/processes/ProcessLauncherPosix.h"
#include "platform/sensors/HardwareSensors.h"
#include "platform/sensors/HardwareSensorsLinux.h"

#include <QFileInfo>
#include <QGuiApplication>

namespace talvorn::platform {

Platform::Platform() = default;
Platform::Platform(Platform&&) noexcept = default;
Platform& Platform::operator=(Platform&&) noexcept = default;
Platform::~Platform() = default;

namespace {

// An X11 session is one where Qt itself runs on xcb; under Wayland, an XWayland $DISPLAY would let
// us grab keys and read windows of X clients only, which would look like working and not be.
bool isX11Session()
{
    return QGuiApplication::platformName() == QLatin1String("xcb") && !qEnvironmentVariableIsEmpty("DISPLAY");
}

} // namespace

Platform Platform::probe(const Paths& paths)
{
    Platform platform;
    platform.paths = paths;
    platform.defaults = std::make_shared<DefaultsJsonFile>(paths.config);
    platform.runningApplications = std::make_unique<RunningApplicationsProc>(paths.runtime);
    platform.processLauncher = std::make_unique<ProcessLauncherPosix>();
    platform.notifications = std::make_unique<NotificationsDBus>();
    platform.appearance = std::make_unique<AppearancePortal>();
    // applicationSupport is <data home>/TALVORN.
    platform.trash = std::make_unique<TrashFreedesktop>(QFileInfo(paths.applicationSupport).path());
    platform.hardwareSensors = std::make_unique<HardwareSensorsLinux>();

    if (isX11Session()) {
        platform.keyboardState = std::make_unique<KeyboardStateX11>();
        platform.accessibilityTrust = std::make_unique<AccessibilityTrustX11>();
        platform.windowActivation = std::make_unique<WindowActivationXcb>();
        if (auto hotKeys = HotKeysXcb::connect())
            platform.hotKeys = std::move(*hotKeys);
        else
            platform.hotKeys = std::make_unique<HotKeysUnsupported>(hotKeys.error().message);
    } else {
        platform.keyboardState = std::make_unique<KeyboardStateUnsupported>();
        platform.accessibilityTrust = std::make_unique<AccessibilityTrustUnsupported>();
        platform.windowActivation = std::make_unique<WindowActivationUnsupported>();
        platform.hotKeys = std::make_unique<HotKeysUnsupported>();
    }
    return platform;
}

} // namespace talvorn::platform
