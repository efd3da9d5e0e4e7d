#pragma once

#include "TALVORN/vocabulary/ModuleEnums.h"
#include "TALVORN/vocabulary/MonitoringState.h"
#include "TALVORN/vocabulary/TalvornModule.h"

#include <QList>
#include <QString>
#include <optional>

namespace talvorn {

// One module's state in the model's list. Replaced in the list, never shared.
struct ModuleState {
    TalvornModule module = TalvornModule::battery;
    ModuleCapability capability = ModuleCapability::readOnlyBatteryData;
    ModuleSupportState support = ModuleSupportState::pendingValidation;
    ModulePermissionState permission = ModulePermissionState::notRequired;
    bool isEnabled = false;
    // Only Battery and Statistics ever carry one.
    std::optional<MonitoringState> monitoring;
    ModuleRuntimeState runtime = ModuleRuntimeState::disabled;

    // The state the model starts a module with: the template's fields, on when `isEnabled`, no
    // monitoring state, and the run state that follows from the switch.
    static ModuleState initial(TalvornModule module, const ModuleTemplate& moduleTemplate, bool isEnabled);

    // The module's code: its identity in lists.
    QString id() const { return moduleCode(module); }

    // The run state that support and permission alone allow.
    ModuleRuntimeState baseRuntimeState() const;
    // The run state a switch or a change of support or permission sets: the base state when the
    // module is on, `disabled` when it is off. Its controller may later report another.
    ModuleRuntimeState switchedRuntimeState() const;

    QString statusText() const;
    QString statusSymbol() const;

    friend bool operator==(const ModuleState&, const ModuleState&) = default;
};

// The run state that a reported monitoring state stands for.
ModuleRuntimeState runtimeStateForMonitoring(MonitoringState monitoring);

// Records a monitoring report of the Battery or Statistics controller in the first state of that
// module: its monitoring state and the run state that follows. Other modules carry no monitoring
// state, so a report for one of them changes nothing. Answers whether a state was changed.
bool applyMonitoringReport(QList<ModuleState>& states, TalvornModule module, MonitoringState monitoring);

} // namespace talvorn
