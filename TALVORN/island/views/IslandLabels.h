#pragma once

#include "TALVORN/island/controller/IslandValues.h"
#include "TALVORN/island/controller/NotchDropTiles.h"

#include <QString>
#include <array>

namespace talvorn {

// How the island's pages and drop tiles are named and drawn wherever they are listed: the open
// island's tab buttons, its layout editor and the Notch page's cards.
QString islandTabTitle(IslandTab tab);
QString islandTabSymbol(IslandTab tab);
QString notchDropTileTitle(NotchDropTile tile);
QString notchDropTileSymbol(NotchDropTile tile);
QString notchDropTileDetail(NotchDropTile tile);

} // namespace talvorn
