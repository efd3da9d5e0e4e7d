#pragma once

#include "TALVORN/automation/profiles/ProfilesSettingsSection.h"
#include "TALVORN/files/FilesSettingsSections.h"
#include "TALVORN/files/favorites/FavoritesSettingsSection.h"
#include "TALVORN/power/PowerSettingsSections.h"
#include "TALVORN/power/awakerules/AwakeRulesSettingsSection.h"
#include "TALVORN/statistics/StatisticsSettingsSections.h"
#include "TALVORN/vocabulary/SettingsSection.h"
#include "TALVORN/windows/WindowsSettingsSections.h"
#include "TALVORN/windows/workspaces/WorkspacesSettingsSection.h"

namespace talvorn {

// Registers the section every tool lends the settings transfer. Called at launch before the pending
// import is applied, and whether or not a tool's module is on: a shared file is read, checked and
// imported alike either way. Registering again replaces the sections with equal ones. Inline, so that
// the transfer's tests and fuzz programs register the very same list without linking the shell.
inline void registerSettingsSections() {
    for (const auto& section : windowsSettingsSections())
        settingssections::add(section);
    for (const auto& section : powerSettingsSections())
        settingssections::add(section);
    settingssections::add(awakeRulesSettingsSection());
    settingssections::add(statisticsSettingsSection());
    settingssections::add(favoritesSettingsSection());
    settingssections::add(workspacesSettingsSection());
    settingssections::add(utilitiesSettingsSection());
    settingssections::add(profilesSettingsSection());
}

} // namespace talvorn
