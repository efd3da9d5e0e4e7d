#pragma once

#include "TALVORN/island/controller/IslandValues.h"

#include <QList>
#include <QStringList>
#include <optional>
#include <utility>

namespace talvorn {

// The drop tiles the user keeps: absent gives the standard four, an empty list none; names that
// name no tile and repeats are skipped.
QList<NotchDropTile> notchDropTiles(const std::optional<QStringList>& saved);

// The tiles a drag is offered, at most five, with where each sends the items. Mail is offered where
// the desktop has an e-mail composer; the recipe tiles (fitting, zip, cut out) and the shelf come with
// the file recipes and the shelf, and are not offered until then.
QList<std::pair<NotchDropTile, IslandDropTarget>> offeredDropTiles(const std::optional<QStringList>& saved,
                                                                    bool canMail);

} // namespace talvorn
