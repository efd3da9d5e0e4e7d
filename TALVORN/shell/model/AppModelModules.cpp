/*
 * Holds each module's switch, permission and run state in m_moduleStates, with the reasons for
 * failures beside it in m_moduleFailures. setModuleEnabled carries a switch through: it publishes
 * the new choice, drives the module's controller rows, takes over the run state they report, then
 * renews the shortcuts and saves the choices. Later changes come in through setModuleRuntime or
 * setModuleMonitoring. Both store the reason before they emit moduleStatesChanged, so a listener
 * that looks it up finds the new one.
 */
#include "TALVORN/shell/model/AppModel.h"

namespace talvorn {

qsizetype AppModel::indexOfModule(TalvornModule module) const {
    for (qsizetype index = 0; index < m_moduleStates.size(); ++index) {
        if (m_moduleStates[index].module == module)
            return index;
    }
    return -1;
}

std::optional<ModuleState> AppModel::moduleState(TalvornModule module) const {
    const qsizetype index = indexOfModule(module);
    // An empty result means the module is not in the list, which isModuleOn reports simply as off.
    if (index < 0)
        return std::nullopt;
    return m_moduleStates[index];
}

bool AppModel::isModuleOn(TalvornModule module) const {
    const qsizetype index = indexOfModule(module);
    return index >= 0 && m_moduleStates[index].isEnabled;
}

bool AppModel::isModuleOnAndGranted(TalvornModule module) const {
    const qsizetype index = indexOfModule(module);
    return index >= 0 && m_moduleStates[index].isEnabled &&
           m_moduleStates[index].permission == ModulePermissionState::granted;
}

// The index must come from a successful indexOfModule. Equal states emit nothing, so callers can
// write back without comparing first.
void AppModel::replaceModuleState(qsizetype index, const ModuleState& state) {
    if (m_moduleStates[index] == state)
        return;
    m_moduleStates[index] = state;
    emit moduleStatesChanged();
}

void AppModel::setModuleEnabled(TalvornModule module, bool enabled) {
    const qsizetype index = indexOfModule(module);
    if (index < 0 || m_moduleStates[index].isEnabled == enabled)
        return;

    // A hang while the controller starts or stops is attributed to this module.
    recordStep(module);

    // A module switched off has no failure left to explain; switched on, it reports afresh.
    m_moduleFailures.remove(module);
    // The choice is published before the controllers run, because reports they make while starting
    // may be checked against isModuleOn, as Keep Awake's are; they would be dropped if the module
    // still counted as off.
    ModuleState state = m_moduleStates[index];
    state.isEnabled = enabled;
    replaceModuleState(index, state);

    // A module may drive several controllers (the clipboard: its history and clean paste), in the order
    // their rows were added; the first that reports a run state decides it.
    std::function<ModuleRuntimeState()> runtimeState;
    std::function<QString()> failure;
    for (const ModuleControllerRow& row : m_moduleControllers) {
        if (row.module != module)
            continue;
        if (row.setEnabled)
            row.setEnabled(enabled);
        // Later rows are still switched, but the run state and the failure come from the same row,
        // so the two can't describe different controllers.
        if (!runtimeState && row.runtimeState) {
            runtimeState = row.runtimeState;
            failure = row.failure;
        }
    }

    // Read again, since the switching may have changed the entry; the copy from before the loop
    // would undo a new permission, for instance.
    state = m_moduleStates[index];
    state.runtime = state.switchedRuntimeState();
    replaceModuleState(index, state);
    // A controller that fails as it starts says why with it; without a sentence of its own, the one it
    // reported while it was switched (the failures were cleared above).
    if (runtimeState)
        setModuleRuntime(runtimeState(), module, failure ? failure() : m_moduleFailures.value(module));

    windowModuleSwitched(module, enabled);
    if (module == TalvornModule::switcher || module == TalvornModule::windows) {
        setWindowPermission(trustedPermission());
        if (enabled)
            refreshVisibleWindows();
    }

    scheduleGlobalShortcutPass();
    persistModuleChoices();
    clearStep();
}

void AppModel::persistModuleChoices() {
    if (!m_persistsModuleChoices || m_holdingModuleChoices)
        return;
    QSet<TalvornModule> enabled;
    for (const ModuleState& state : std::as_const(m_moduleStates)) {
        if (state.isEnabled)
            enabled.insert(state.module);
    }
    m_settingsStore.saveEnabledModules(enabled);
}

void AppModel::keepModuleChoices() {
    if (!m_safeMode || m_persistsModuleChoices)
        return;
    // The flag is set first, as persistModuleChoices returns without writing while it is false.
    m_persistsModuleChoices = true;
    emit persistsModuleChoicesChanged();
    persistModuleChoices();
}

void AppModel::restartModule(TalvornModule module) {
    const qsizetype index = indexOfModule(module);
    if (index < 0 || !m_moduleStates[index].isEnabled)
        return;
    // Turning it off first is needed, as setModuleEnabled ignores a request that changes nothing.
    setModuleEnabled(module, false);
    setModuleEnabled(module, true);
}

void AppModel::setModuleRuntime(ModuleRuntimeState runtime, TalvornModule module, const QString& failure) {
    const qsizetype index = indexOfModule(module);
    // A reason counts only with a failure. Going from failed with "A" to ready gives an empty
    // reason, which removes "A"; going from failed with "A" to failed with "B" keeps the run state
    // but still gets past the check below, so the new text is announced.
    const QString reason = runtime == ModuleRuntimeState::failed ? failure : QString();
    if (index < 0 || (m_moduleStates[index].runtime == runtime && m_moduleFailures.value(module) == reason))
        return;
    if (reason.isEmpty())
        m_moduleFailures.remove(module);
    else
        m_moduleFailures.insert(module, reason);
    ModuleState state = m_moduleStates[index];
    if (state.runtime == runtime) {
        // Only the reason changed: the state is the same, the announcement is not.
        emit moduleStatesChanged();
        return;
    }
    state.runtime = runtime;
    replaceModuleState(index, state);
}

QString AppModel::monitoringFailure(TalvornModule module) {
    if (module == TalvornModule::battery)
        return QStringLiteral("The battery gave no charge, power or health figures. Check that the power service "
                              "(UPower) is running, then choose Try Again.");
    return QStringLiteral("No figures of this computer could be read. Choose Try Again; if it fails again, restart "
                          "TALVORN.");
}

void AppModel::setModuleMonitoring(MonitoringState monitoring, TalvornModule module) {
    // Works on a copy, so a report that is refused or changes nothing leaves the states, reasons
    // and listeners alone.
    QList<ModuleState> states = m_moduleStates;
    if (!applyMonitoringReport(states, module, monitoring) || states == m_moduleStates)
        return;
    // Monitoring that reads nothing fails the module: the reason is said with it.
    if (monitoring == MonitoringState::unavailable)
        m_moduleFailures.insert(module, monitoringFailure(module));
    else
        m_moduleFailures.remove(module);
    m_moduleStates = std::move(states);
    emit moduleStatesChanged();
}

// Gives both window modules the same permission, then renews shortcuts and edge snapping even when
// neither state changed, which is why refreshWindowPermission compares first.
void AppModel::setWindowPermission(ModulePermissionState permission) {
    for (const TalvornModule module : {TalvornModule::switcher, TalvornModule::windows}) {
        const qsizetype index = indexOfModule(module);
        if (index < 0)
            continue;
        ModuleState state = m_moduleStates[index];
        state.permission = permission;
        state.runtime = state.switchedRuntimeState();
        replaceModuleState(index, state);
    }
    scheduleGlobalShortcutPass();
    updateEdgeSnapMonitoring();
}

void AppModel::refreshWindowPermission() {
    const ModulePermissionState permission = trustedPermission();
    for (const ModuleState& state : std::as_const(m_moduleStates)) {
        if ((state.module == TalvornModule::switcher || state.module == TalvornModule::windows) &&
            state.permission != permission) {
            setWindowPermission(permission);
            // One call updates both modules, and the loop must not go on over the list that call
            // has just changed.
            return;
        }
    }
}

} // namespace talvorn
