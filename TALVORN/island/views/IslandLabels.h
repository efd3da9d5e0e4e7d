#pragma once

#include "TALVORN/island/controller/IslandValues.h"

#include <QString>
#include <array>

namespace talvorn {

// How the island's pages and drop tiles are named and drawn wherever they are listed: the open
// island's tab buttons, its layout editor and the Notch page's cards.
// Every drop tile, in tile order.
inline constexpr std::array allNotchDropTiles{NotchDropTile::shelf, NotchDropTile::kdeConnect, NotchDropTile::copy,
                                              NotchDropTile::fitting, NotchDropTile::zip,    NotchDropTile::cutOut,
                                              NotchDropTile::mail,  NotchDropTile::messages};

QString islandTabTitle(IslandTab tab);
QString islandTabSymbol(IslandTab tab);
QString notchDropTileTitle(NotchDropTile tile);
QString notchDropTileSymbol(NotchDropTile tile);
QString notchDropTileDetail(NotchDropTile tile);

} // namespace talvorn
