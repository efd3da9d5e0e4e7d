/*
 * Lists the quick toggles' actions from a static array, so the returned span outlives the call;
 * the session's power actions are left out.
 */
#include "platform/systemactions/SystemActions.h"

namespace talvorn::platform {

std::span<const SystemAction> allSystemActions() {
    static constexpr SystemAction actions[] = {SystemAction::darkMode,    SystemAction::hiddenFiles,
                                               SystemAction::lockScreen,  SystemAction::screenSaver,
                                               SystemAction::displaysOff, SystemAction::ejectAll};
    return actions;
}

} // namespace talvorn::platform
