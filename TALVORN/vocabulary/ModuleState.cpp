/*
 * Derives a module's run state, status text and symbol from its switch, support, permission and
 * monitoring state. The switch sets a first run state from support and permission; a later
 * monitoring report from Battery or Statistics overwrites it with one mapped from the report. The
 * text and symbol are worked out from the fields on each call, so nothing has to be kept in step
 * with them.
 */
#include "TALVORN/vocabulary/ModuleState.h"

namespace talvorn {

ModuleState ModuleState::initial(TalvornModule module, const ModuleTemplate& moduleTemplate, bool isEnabled) {
    ModuleState state{
        .module = module,
        .capability = moduleTemplate.capability,
        .support = moduleTemplate.support,
        .permission = moduleTemplate.permission,
        .isEnabled = isEnabled,
        .monitoring = std::nullopt,
        .runtime = ModuleRuntimeState::disabled,
    };
    // Set last, because the calculation reads the support, permission and switch fields filled in
    // above.
    state.runtime = state.switchedRuntimeState();
    return state;
}

ModuleRuntimeState ModuleState::baseRuntimeState() const {
    // Support is tested before permission, though both lead to `blocked`; `statusText` keeps the
    // same order when it names the cause.
    if (support == ModuleSupportState::unsupported)
        return ModuleRuntimeState::blocked;
    if (permission == ModulePermissionState::required || permission == ModulePermissionState::denied)
        return ModuleRuntimeState::blocked;
    return ModuleRuntimeState::ready;
}

ModuleRuntimeState ModuleState::switchedRuntimeState() const {
    return isEnabled ? baseRuntimeState() : ModuleRuntimeState::disabled;
}

QString ModuleState::statusText() const {
    if (!isEnabled)
        return QStringLiteral("Off");
    // A monitoring state is more precise than the run state, so it wins while the module is on: a
    // sleeping monitor reads "Paused During Sleep", although its run state is `ready`.
    if (monitoring)
        return monitoringStateTitle(*monitoring);
    switch (runtime) {
    case ModuleRuntimeState::disabled:
        return QStringLiteral("Off");
    case ModuleRuntimeState::ready:
        return QStringLiteral("Ready");
    case ModuleRuntimeState::active:
        return QStringLiteral("Active");
    case ModuleRuntimeState::failed:
        return QStringLiteral("Error");
    case ModuleRuntimeState::blocked:
        // Leaves the switch to look for the cause of the block below.
        break;
    }
    if (support == ModuleSupportState::unsupported)
        return QStringLiteral("Unsupported");
    if (permission == ModulePermissionState::required)
        return QStringLiteral("Permission required");
    if (permission == ModulePermissionState::denied)
        return QStringLiteral("Permission denied");
    return QStringLiteral("Blocked");
}

QString ModuleState::statusSymbol() const {
    // When the module is off, its monitoring state is passed over and the symbol follows the run
    // state alone.
    if (isEnabled && monitoring)
        return monitoringStateSymbol(*monitoring);
    switch (runtime) {
    case ModuleRuntimeState::disabled:
        return QStringLiteral("circle");
    case ModuleRuntimeState::ready:
        return QStringLiteral("circle.dotted");
    case ModuleRuntimeState::active:
        return QStringLiteral("checkmark.circle.fill");
    case ModuleRuntimeState::blocked:
        return QStringLiteral("exclamationmark.triangle");
    case ModuleRuntimeState::failed:
        return QStringLiteral("xmark.circle");
    }
    return QStringLiteral("circle");
}

ModuleRuntimeState runtimeStateForMonitoring(MonitoringState monitoring) {
    switch (monitoring) {
    case MonitoringState::off:
        return ModuleRuntimeState::disabled;
    // These states yield no readings, yet are not errors, so the module counts as ready and not as
    // failed.
    case MonitoringState::waiting:
    case MonitoringState::sleeping:
    case MonitoringState::noBattery:
        return ModuleRuntimeState::ready;
    case MonitoringState::unavailable:
        return ModuleRuntimeState::failed;
    case MonitoringState::monitoring:
        return ModuleRuntimeState::active;
    }
    return ModuleRuntimeState::failed;
}

bool applyMonitoringReport(QList<ModuleState>& states, TalvornModule module, MonitoringState monitoring) {
    if (module != TalvornModule::battery && module != TalvornModule::statistics)
        return false;
    for (ModuleState& state : states) {
        if (state.module != module)
            continue;
        // Both fields change together, and the report replaces whatever run state the switch had
        // set.
        state.monitoring = monitoring;
        state.runtime = runtimeStateForMonitoring(monitoring);
        return true;
    }
    return false;
}

} // namespace talvorn
