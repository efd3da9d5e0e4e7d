/*
 * Reads from the model's module states whether a module is on and permitted; a missing state means
 * off and, for the two window modules, not granted.
 */
#include "TALVORN/shell/shortcutspage/ShortcutRowSource.h"

#include "TALVORN/shell/model/AppModel.h"

namespace talvorn {

bool ShortcutRowSource::isModuleEnabled(const AppModel& model, TalvornModule module) {
    const std::optional<ModuleState> state = model.moduleState(module);
    return state && state->isEnabled;
}

bool ShortcutRowSource::isPermissionGranted(const AppModel& model, TalvornModule module) {
    // Returns before the lookup, so other modules need no state to pass.
    if (module != TalvornModule::windows && module != TalvornModule::switcher)
        return true;
    const std::optional<ModuleState> state = model.moduleState(module);
    return state && state->permission == ModulePermissionState::granted;
}

} // namespace talvorn
