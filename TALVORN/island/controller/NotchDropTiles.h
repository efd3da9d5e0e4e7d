#pragma once

#include "TALVORN/island/controller/IslandValues.h"

#include <QList>
#include <QStringList>
#include <optional>
#include <utility>

namespace talvorn {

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
