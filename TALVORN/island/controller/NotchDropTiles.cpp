/*
 * Turns the user's saved tile names into the tiles offered for one drag. offeredDropTiles runs the
 * whole path: the names are parsed, tiles whose need the host does not meet are dropped, the
 * drag's own conditions are checked, and the rest is cut to the limit. The table
 * notchDropTileKinds ties tiles, targets and needs together, and a tile without a row in it counts
 * as unavailable.
 */
#include "TALVORN/island/controller/NotchDropTiles.h"

#include <QMimeDatabase>
#include <algorithm>

namespace talvorn {

namespace {

// The pointer leads into a constant table, so it stays valid. It is null for a tile without a row,
// such as messages.
const NotchDropTileKind* kindOf(NotchDropTile tile) {
    const auto kind = std::find_if(notchDropTileKinds.begin(), notchDropTileKinds.end(),
                                   [tile](const NotchDropTileKind& k) { return k.tile == tile; });
    return kind == notchDropTileKinds.end() ? nullptr : &*kind;
}

} // namespace

QList<NotchDropTile> notchDropTiles(const std::optional<QStringList>& saved) {
    if (!saved)
        return {NotchDropTile::shelf, NotchDropTile::copy, NotchDropTile::fitting};
    QList<NotchDropTile> tiles;
    for (const QString& name : *saved) {
        const std::optional<NotchDropTile> tile = notchDropTileFromName(name);
        // Messages has no counterpart here: a list saved elsewhere that names it goes without it.
        if (tile && *tile != NotchDropTile::messages && !tiles.contains(*tile))
            tiles.push_back(*tile);
    }
    return tiles;
}

std::optional<IslandRecipe> fittingRecipe(const QStringList& files) {
    // all_of is true for an empty list, so without this check no files would come out as
    // smallerImages.
    if (files.isEmpty())
        return std::nullopt;
    const QMimeDatabase types;
    const auto all = [&](auto matches) {
        return std::all_of(files.begin(), files.end(), [&](const QString& file) {
            // Matching by extension goes by the file's name and does not open the file to inspect
            // its content.
            return matches(types.mimeTypeForFile(file, QMimeDatabase::MatchExtension).name());
        });
    };
    if (all([](const QString& type) { return type.startsWith(QLatin1String("image/")); }))
        return IslandRecipe::smallerImages;
    if (all([](const QString& type) { return type.startsWith(QLatin1String("video/")); }))
        return IslandRecipe::smallerVideo;
    if (all([](const QString& type) { return type == QLatin1String("application/pdf"); }))
        return IslandRecipe::smallerPDF;
    // One picture together with one PDF fails all three tests above and ends here.
    return IslandRecipe::zip;
}

QList<std::pair<NotchDropTile, IslandDropTarget>> offeredDropTiles(const std::optional<QStringList>& saved,
                                                                    const DropTileOffer& offer) {
    constexpr qsizetype mostTiles = 5;
    const NotchDropTileHost host = offer.host();
    QList<std::pair<NotchDropTile, IslandDropTarget>> offered;
    for (NotchDropTile tile : availableNotchDropTiles(notchDropTiles(saved), host)) {
        // What the drag itself allows.
        bool fits = true;
        switch (tile) {
        case NotchDropTile::kdeConnect: fits = offer.canShareToDevice; break;
        case NotchDropTile::fitting: fits = offer.fitting.has_value(); break;
        // An empty `fitting` also differs from zip, so files without a fitting recipe still get
        // this tile.
        case NotchDropTile::zip: fits = offer.dragged.hasFiles && offer.fitting != IslandRecipe::zip; break;
        case NotchDropTile::cutOut: fits = offer.dragged.allImages; break;
        case NotchDropTile::shelf: case NotchDropTile::copy: case NotchDropTile::mail: case NotchDropTile::messages: break;
        }
        // kindOf cannot be null here: availableNotchDropTiles has already removed tiles without a
        // row.
        if (fits)
            offered.push_back({tile, kindOf(tile)->target});
    }
    // The cut comes after the checks, so a tile that does not fit takes no place: of seven saved
    // tiles with two unfit, the other five are all offered.
    return offered.mid(0, mostTiles);
}

bool NotchDropTileHost::has(NotchDropTileNeed need) const {
    switch (need) {
    case NotchDropTileNeed::nothing: return true;
    case NotchDropTileNeed::shelf: return hasShelf;
    case NotchDropTileNeed::recipes: return hasRecipes;
    case NotchDropTileNeed::mail: return canMail;
    case NotchDropTileNeed::kdeConnect: return hasKdeConnect;
    }
    // Reached only by a value outside the enumerators, which counts as a need not met.
    return false;
}

// The first row with this target wins. A target without a row gives messages, which serves as the
// answer for no offered tile.
NotchDropTile notchDropTileOf(IslandDropTarget target) {
    for (const NotchDropTileKind& kind : notchDropTileKinds)
        if (kind.target == target)
            return kind.tile;
    return NotchDropTile::messages;
}

std::optional<QString> notchDropTileMissing(NotchDropTile tile, const NotchDropTileHost& host) {
    const NotchDropTileKind* kind = kindOf(tile);
    if (!kind)
        return QStringLiteral("Messages isn't offered: Linux has no such app.");
    if (host.has(kind->need))
        return std::nullopt;
    switch (kind->need) {
    case NotchDropTileNeed::kdeConnect:
        return QStringLiteral("KDE Connect isn't offered: its client isn't installed. Install the kdeconnect package "
                              "(it brings kdeconnect-cli) and pair your phone to send to it.");
    case NotchDropTileNeed::mail:
        return QStringLiteral("Mail isn't offered: no e-mail program takes new messages here. Install one, such as "
                              "Thunderbird, and make it the default for e-mail.");
    case NotchDropTileNeed::shelf:
        return QStringLiteral("Shelf isn't offered: the Shelf isn't running.");
    case NotchDropTileNeed::recipes:
        return QStringLiteral("The file tools aren't running, so their tiles aren't offered.");
    // has() is true for this need, so the function has returned before the switch; the case is
    // here to cover the enumeration.
    case NotchDropTileNeed::nothing:
        break;
    }
    return std::nullopt;
}

QList<NotchDropTile> availableNotchDropTiles(const QList<NotchDropTile>& tiles, const NotchDropTileHost& host) {
    QList<NotchDropTile> available;
    for (NotchDropTile tile : tiles)
        if (!notchDropTileMissing(tile, host))
            available.push_back(tile);
    return available;
}

} // namespace talvorn
