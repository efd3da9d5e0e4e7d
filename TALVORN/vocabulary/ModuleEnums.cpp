/*
 * Gives the three module state enumerations their raw names, in both directions, and lists their
 * cases. Each enumeration has one constant table of the same template type, and the public
 * functions only forward to the table for their type.
 */
#include "TALVORN/vocabulary/ModuleEnums.h"

#include <array>

namespace talvorn {

namespace {

// Holds two parallel arrays, where `names[i]` is the raw value of `cases[i]`. The cases must also
// follow the enum's declaration order from zero, since `name` indexes by the enum value while
// `find` goes by position.
template <typename Enum, std::size_t N> struct EnumNames {
    std::array<Enum, N> cases;
    std::array<const char*, N> names;

    QString name(Enum value) const { return QString::fromLatin1(names[static_cast<std::size_t>(value)]); }

    // Returns the case at the position of the matching name: "granted" matches index 2 of the
    // permission names and gives `cases[2]`. Text that matches nothing gives none.
    std::optional<Enum> find(const QString& rawValue) const {
        for (std::size_t i = 0; i < N; ++i) {
            if (rawValue == QLatin1String(names[i]))
                return cases[i];
        }
        return std::nullopt;
    }
};

constexpr EnumNames<ModuleSupportState, 3> supportNames{
    {ModuleSupportState::verified, ModuleSupportState::pendingValidation, ModuleSupportState::unsupported},
    {"verified", "pendingValidation", "unsupported"}};

constexpr EnumNames<ModulePermissionState, 4> permissionNames{
    {ModulePermissionState::notRequired, ModulePermissionState::required, ModulePermissionState::granted,
     ModulePermissionState::denied},
    {"notRequired", "required", "granted", "denied"}};

// A new run state needs a new size here and an entry at the same place in both lists.
constexpr EnumNames<ModuleRuntimeState, 5> runtimeNames{
    {ModuleRuntimeState::disabled, ModuleRuntimeState::ready, ModuleRuntimeState::active,
     ModuleRuntimeState::blocked, ModuleRuntimeState::failed},
    {"disabled", "ready", "active", "blocked", "failed"}};

} // namespace

QString toString(ModuleSupportState state) {
    return supportNames.name(state);
}

QString toString(ModulePermissionState state) {
    return permissionNames.name(state);
}

QString toString(ModuleRuntimeState state) {
    return runtimeNames.name(state);
}

std::optional<ModuleSupportState> supportStateFromString(const QString& rawValue) {
    return supportNames.find(rawValue);
}

std::optional<ModulePermissionState> permissionStateFromString(const QString& rawValue) {
    return permissionNames.find(rawValue);
}

std::optional<ModuleRuntimeState> runtimeStateFromString(const QString& rawValue) {
    return runtimeNames.find(rawValue);
}

// The span views a constant with static storage, so callers may keep it for the whole run.
std::span<const ModuleSupportState> allSupportStates() {
    return supportNames.cases;
}

std::span<const ModulePermissionState> allPermissionStates() {
    return permissionNames.cases;
}

std::span<const ModuleRuntimeState> allRuntimeStates() {
    return runtimeNames.cases;
}

} // namespace talvorn
