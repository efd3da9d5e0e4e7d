#pragma once

#include "TALVORN/island/controller/IslandBehavior.h"
#include "TALVORN/shell/mainwindow/InterfacePreferences.h"

namespace talvorn {

// The notch options of the interface record as the island reads them; the Notch page and the
// island's editor derive the same behaviour from them, so they show what the island does.
IslandNotchOptions islandOptions(const InterfacePreferences& preferences);

} // namespace talvorn
