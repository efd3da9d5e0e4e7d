#pragma once

#include "TALVORN/vocabulary/SettingsSection.h"
#include "TALVORN/windows/workspaces/WorkspaceCandidate.h"
#include "TALVORN/windows/workspaces/WorkspaceDisplay.h"

#include <QList>
#include <memory>

namespace talvorn {

// The window workspaces ("workspaces") as the settings transfer moves them: each workspace's identifier
// and its windows' applications, displays and regions, never its name, titles, window numbers or
// processes. An import places each window on the open window and display the user chose for it and
// names the workspaces "Workspace " and their place.
std::shared_ptr<const SettingsSection> workspacesSettingsSection();

// The windows and displays of this computer as the settings transfer offers them for a workspace's.
QList<SettingsOpenWindow> settingsOpenWindows(const QList<WorkspaceCandidate>& candidates);
QList<SettingsDisplay> settingsDisplays(const QList<WorkspaceDisplay>& displays);

} // namespace talvorn
