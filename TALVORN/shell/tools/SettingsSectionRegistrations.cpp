/*
 * Adds the settings sections of windows, power, statistics and utilities to the one list behind
 * settingssections, in that order; windows and power each supply a collection, so theirs are added
 * one by one in a loop.
 */
#include "TALVORN/shell/tools/SettingsSectionRegistrations.h"

#include "TALVORN/files/FilesSettingsSections.h"
#include "TALVORN/power/PowerSettingsSections.h"
#include "TALVORN/statistics/StatisticsSettingsSections.h"
#include "TALVORN/vocabulary/SettingsSection.h"
#include "TALVORN/windows/WindowsSettingsSections.h"

namespace talvorn {

void registerSettingsSections() {
    for (const auto& section : windowsSettingsSections())
        settingssections::add(section);
    for (const auto& section : powerSettingsSections())
        settingssections::add(section);
    settingssections::add(statisticsSettingsSection());
    settingssections::add(utilitiesSettingsSection());
}

} // namespace talvorn
