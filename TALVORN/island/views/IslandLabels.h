#pragma once

#include "TALVORN/island/controller/IslandValues.h"

#include <QString>
#include <array>

namespace talvorn {

// How the island's pages and drop tiles are named and drawn wherever they are listed: the open
// island's tab buttons, its layout editor and the Notch page's cards.
// Every drop tile a user may choose, in tile order. Messages is none: Linux has no such app.
inline constexpr std::array allNotchDropTiles{NotchDropTile::shelf,  NotchDropTile::kdeConnect, NotchDropTile::copy,
                                              NotchDropTile::fitting, NotchDropTile::zip,       NotchDropTile::cutOut,
                                              NotchDropTile::mail};

QString islandTabTitle(IslandTab tab);
QString islandTabSymbol(IslandTab tab);
QString notchDropTileTitle(NotchDropTile tile);
QString notchDropTileSymbol(NotchDropTile tile);
QString notchDropTileDetail(NotchDropTile tile);

} // namespace talvorn
