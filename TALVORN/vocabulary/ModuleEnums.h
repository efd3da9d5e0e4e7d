#pragma once

#include <QString>
#include <optional>
#include <span>

// The small enumerations a module's state is made of. Each is stored and exchanged as its raw
// value, which is the case name; the case order is the order in which all cases are listed.
namespace talvorn {

// Whether a module can run on this machine. `pendingValidation` counts as supported.
enum class ModuleSupportState { verified, pendingValidation, unsupported };

// Whether a system permission the module needs is granted. `notRequired` and `granted` permit.
enum class ModulePermissionState { notRequired, required, granted, denied };

// A module's run state, as the model derives it and as controllers report it.
enum class ModuleRuntimeState { disabled, ready, active, blocked, failed };

QString toString(ModuleSupportState state);
QString toString(ModulePermissionState state);
QString toString(ModuleRuntimeState state);

// Exact, case-sensitive matches of a raw value.
std::optional<ModuleSupportState> supportStateFromString(const QString& rawValue);
std::optional<ModulePermissionState> permissionStateFromString(const QString& rawValue);
std::optional<ModuleRuntimeState> runtimeStateFromString(const QString& rawValue);

std::span<const ModuleSupportState> allSupportStates();
std::span<const ModulePermissionState> allPermissionStates();
std::span<const ModuleRuntimeState> allRuntimeStates();

} // namespace talvorn
