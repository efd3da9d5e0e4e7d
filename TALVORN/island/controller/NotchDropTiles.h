#pragma once

#include "TALVORN/island/controller/IslandValues.h"

#include <QList>
#include <QStringList>
#include <array>
#include <optional>
#include <utility>

namespace talvorn {

// What a drop tile needs of this machine and program to appear at all.
enum class NotchDropTileNeed { nothing, shelf, recipes, mail, kdeConnect };

// What this machine and program have for the drop tiles.
struct NotchDropTileHost {
    bool hasShelf = true;
    bool hasRecipes = true;
    // The desktop has an e-mail composer.
    bool canMail = false;
    // KDE Connect's command-line client is installed.
    bool hasKdeConnect = false;

    bool has(NotchDropTileNeed need) const;
};

// The drop tiles there are: every one a user may choose, in tile order, with where a drop on it sends
// the items and what it needs. The settings sheet, the island's layout editor, a drop and the tiles'
// labels all read this. Messages is none: Linux has no such app.
struct NotchDropTileKind {
    NotchDropTile tile;
    IslandDropTarget target;
    NotchDropTileNeed need;
};
inline constexpr std::array notchDropTileKinds{
    NotchDropTileKind{NotchDropTile::shelf, IslandDropTarget::shelf, NotchDropTileNeed::shelf},
    NotchDropTileKind{NotchDropTile::kdeConnect, IslandDropTarget::kdeConnect, NotchDropTileNeed::kdeConnect},
    NotchDropTileKind{NotchDropTile::copy, IslandDropTarget::copy, NotchDropTileNeed::nothing},
    NotchDropTileKind{NotchDropTile::fitting, IslandDropTarget::fitting, NotchDropTileNeed::recipes},
    NotchDropTileKind{NotchDropTile::zip, IslandDropTarget::zip, NotchDropTileNeed::recipes},
    NotchDropTileKind{NotchDropTile::cutOut, IslandDropTarget::cutOut, NotchDropTileNeed::recipes},
    NotchDropTileKind{NotchDropTile::mail, IslandDropTarget::mail, NotchDropTileNeed::mail},
};
inline constexpr auto allNotchDropTiles = [] {
    std::array<NotchDropTile, notchDropTileKinds.size()> tiles{};
    for (std::size_t i = 0; i < tiles.size(); ++i)
        tiles[i] = notchDropTileKinds[i].tile;
    return tiles;
}();

// The tile a drop target belongs to.
NotchDropTile notchDropTileOf(IslandDropTarget target);
// Why `tile` can't appear on this machine, saying what to install; none when it can.
std::optional<QString> notchDropTileMissing(NotchDropTile tile, const NotchDropTileHost& host);
// The tiles of `tiles` that can appear here, in their order.
QList<NotchDropTile> availableNotchDropTiles(const QList<NotchDropTile>& tiles, const NotchDropTileHost& host);

// The drop tiles the user keeps: absent gives the standard three (Shelf, Copy and the fitting recipe;
// no other platform's file sharing, which Linux lacks), an empty list none; names that name no tile
// and repeats are skipped.
QList<NotchDropTile> notchDropTiles(const std::optional<QStringList>& saved);

// What the tiles offered for a drag depend on: what is dragged and which of the program's tools
// can take it.
struct DropTileOffer {
    IslandDragged dragged;
    // The recipe that suits the dragged files; none for links only.
    std::optional<IslandRecipe> fitting;
    bool canMail = false;
    bool hasShelf = false;
    bool hasRecipes = false;
    // A device paired through KDE Connect is reachable now.
    bool canShareToDevice = false;

    // What the offer says of the machine: a device reachable means the client is there.
    NotchDropTileHost host() const { return {hasShelf, hasRecipes, canMail, canShareToDevice}; }
};

// The recipe that suits these files: pictures, films and PDFs are made smaller, anything else (or a
// mix) is zipped; none without files.
std::optional<IslandRecipe> fittingRecipe(const QStringList& files);

// The tiles a drag is offered, at most five, with where each sends the items. Mail is offered where
// the desktop has an e-mail composer, KDE Connect while a paired device is reachable, Messages never
// (Linux has no such app), the Shelf where the program has one, the recipe tiles where the
// file tools run recipes: the fitting recipe when one suits the drag, Zip for files the fitting recipe
// does not zip already, Remove Background when every item is a picture.
QList<std::pair<NotchDropTile, IslandDropTarget>> offeredDropTiles(const std::optional<QStringList>& saved,
                                                                    const DropTileOffer& offer);

} // namespace talvorn
