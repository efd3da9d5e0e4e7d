#pragma once

// The sections the tools lend the settings transfer, registered before the first input as the shell
// registers them at launch, so the decoders under test read every section a file may hold.
#include "TALVORN/files/FilesSettingsSections.h"
#include "TALVORN/power/PowerSettingsSections.h"
#include "TALVORN/statistics/StatisticsSettingsSections.h"
#include "TALVORN/vocabulary/SettingsSection.h"
#include "TALVORN/windows/WindowsSettingsSections.h"

namespace talvorn::fuzz {

inline const bool lentSectionsRegistered = [] {
    for (const auto& section : windowsSettingsSections())
        settingssections::add(section);
    for (const auto& section : powerSettingsSections())
        settingssections::add(section);
    settingssections::add(statisticsSettingsSection());
    settingssections::add(utilitiesSettingsSection());
    return true;
}();

} // namespace talvorn::fuzz
