#pragma once

#include "TALVORN/vocabulary/ModuleCapability.h"
#include "TALVORN/vocabulary/ModuleEnums.h"

#include <QHashFunctions>
#include <QString>
#include <optional>
#include <span>

namespace talvorn {

// The 29 modules the user switches on or off, in their fixed order: the order of the model's list
// of module states and of every listing. A module is stored and exchanged as its code.
enum class TalvornModule {
    battery,
    awake,
    switcher,
    windows,
    statistics,
    fans,
    snippets,
    apps,
    uninstaller,
    fileRules,
    favorites,
    shelf,
    rename,
    textActions,
    diskSpace,
    duplicates,
    displays,
    ocr,
    modelData,
    tasks,
    audioDevices,
    pdf,
    images,
    videos,
    screenshots,
    clipboard,
    camera,
    screenRecording,
    archives,
};

// The short upper-case code ("BAT" ... "ZIP") that the enabled-module list and hang records store.
QString moduleCode(TalvornModule module);
// Exact, case-sensitive match of one of the 29 codes; any other text names no module.
std::optional<TalvornModule> moduleFromCode(const QString& code);

QString moduleTitle(TalvornModule module);
QString moduleSymbol(TalvornModule module);
// The one-line summary shown on the module's detail page.
QString moduleSummary(TalvornModule module);
ModuleCapability moduleCapability(TalvornModule module);

// All 29 modules in their fixed order.
std::span<const TalvornModule> allModules();

inline size_t qHash(TalvornModule module, size_t seed = 0) noexcept {
    return ::qHash(static_cast<int>(module), seed);
}

// What a module starts with before the model knows whether it is on.
struct ModuleTemplate {
    ModuleCapability capability;
    ModuleSupportState support;
    ModulePermissionState permission;

    friend bool operator==(const ModuleTemplate&, const ModuleTemplate&) = default;
};

// `fansControllable` says whether Quorvel could drive this machine's fans (see
// platform::HardwareSensors::canControlFans); fans that can only be read leave Fan Control unsupported.
// The caller reads it once per process, so the templates stay the same for the whole run.
ModuleTemplate initialState(TalvornModule module, bool fansControllable);

} // namespace talvorn
