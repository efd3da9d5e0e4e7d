#pragma once

#include "TALVORN/vocabulary/FolderAccessing.h"
#include "TALVORN/vocabulary/SettingsSection.h"

#include <memory>

namespace talvorn {

// The saved folders ("favorites") as the settings transfer moves them: each folder's identifier and
// kind, never its name or where it is. An import asks for a folder of this computer for each one and
// stores them named "Folder " and their place, with no recent folders.
std::shared_ptr<const SettingsSection> favoritesSettingsSection();

// The folder references of `folders` as the settings transfer takes them; none lends none.
std::shared_ptr<SettingsFolderAccess> settingsFolderAccess(std::shared_ptr<FolderAccessing> folders);

} // namespace talvorn
