#pragma once

#include "TALVORN/island/controller/IslandBehavior.h"
#include "TALVORN/island/views/IslandViewServices.h"
#include "TALVORN/island/views/NotchLayoutDraft.h"
#include "TALVORN/shell/mainwindow/InterfacePreferences.h"

namespace talvorn {

class InterfaceSettings;

// The notch options of the interface record as the island reads them; the Notch page and the
// island's editor derive the same behaviour from them, so they show what the island does.
IslandNotchOptions islandOptions(const InterfacePreferences& preferences);

// Writes the island editor's layout into its seven options, every other option as it is now, and
// tells a stored change from one that changed nothing and one the settings refused, with why.
IslandLayoutSaving saveIslandLayout(InterfaceSettings& settings, const NotchLayoutDraft::Saved& layout);

} // namespace talvorn
