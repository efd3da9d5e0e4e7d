#include "platform/Platform.h"

#include "platform/accessibility/AccessibilityTrust.h"
#include "platform/defaults/Defaults.h"
#include "platform/hotkeys/HotKeys.h"
#include "platform/instances/RunningApplications.h"
#include "platform/keyboard/KeyboardState.h"
#include "platform/notifications/Notifications.h"
#include "platform/processes/ProcessLauncher.h"

namespace talvorn::platform {

Platform::Platform() = default;
Platform::Platform(Platform&&) noexcept = default;
Platform& Platform::operator=(Platform&&) noexcept = default;
Platform::~Platform() = default;

} // namespace talvorn::platform
