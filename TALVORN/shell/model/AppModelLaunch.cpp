#include "TALVORN/shell/model/AppModel.h"

namespace talvorn {

namespace {

// Switched only by the user: the window modules grab global keys and need the window manager's
// co-operation, and the two sampling modules run continuous readings.
bool isLeftToTheUser(TalvornModule module) {
    return module == TalvornModule::battery || module == TalvornModule::switcher ||
           module == TalvornModule::windows || module == TalvornModule::statistics;
}

} // namespace

QList<TalvornModule> AppModel::modulesToSwitchOn(const QSet<TalvornModule>& enabled, bool suppressed,
                                                 std::optional<TalvornModule> spared) {
    QList<TalvornModule> modules;
    if (suppressed)
        return modules;
    for (const TalvornModule module : allModules()) {
        if (isLeftToTheUser(module) || enabled.contains(module) || module == spared)
            continue;
        modules.append(module);
    }
    return modules;
}

void AppModel::switchOnModules() {
    QSet<TalvornModule> enabled;
    for (const ModuleState& state : m_moduleStates) {
        if (state.isEnabled)
            enabled.insert(state.module);
    }

    bool suppressed = false;
    std::optional<TalvornModule> spared;
    if (m_safeMode) {
        // A hang attributed to one module keeps only that module off; any other reason for safe mode
        // keeps every module as it is.
        if (m_safeMode->kind == SafeModeReason::Kind::stoppedResponding && m_safeMode->module)
            spared = m_safeMode->module;
        else
            suppressed = true;
    }

    // Each switch would otherwise write the whole set again, one settings write per module.
    m_holdingModuleChoices = true;
    for (const TalvornModule module : modulesToSwitchOn(enabled, suppressed, spared))
        setModuleEnabled(module, true);
    m_holdingModuleChoices = false;
    persistModuleChoices();
}

} // namespace talvorn
