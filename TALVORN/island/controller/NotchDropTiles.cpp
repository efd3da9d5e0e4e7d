#include "TALVORN/island/controller/NotchDropTiles.h"

#include <QMimeDatabase>
#include <algorithm>

namespace talvorn {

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
    if (files.isEmpty())
        return std::nullopt;
    const QMimeDatabase types;
    const auto all = [&](auto matches) {
        return std::all_of(files.begin(), files.end(), [&](const QString& file) {
            return matches(types.mimeTypeForFile(file, QMimeDatabase::MatchExtension).name());
        });
    };
    if (all([](const QString& type) { return type.startsWith(QLatin1String("image/")); }))
        return IslandRecipe::smallerImages;
    if (all([](const QString& type) { return type.startsWith(QLatin1String("video/")); }))
        return IslandRecipe::smallerVideo;
    if (all([](const QString& type) { return type == QLatin1String("application/pdf"); }))
        return IslandRecipe::smallerPDF;
    return IslandRecipe::zip;
}

QList<std::pair<NotchDropTile, IslandDropTarget>> offeredDropTiles(const std::optional<QStringList>& saved,
                                                                    const DropTileOffer& offer) {
    constexpr qsizetype mostTiles = 5;
    QList<std::pair<NotchDropTile, IslandDropTarget>> offered;
    for (NotchDropTile tile : notchDropTiles(saved)) {
        switch (tile) {
        case NotchDropTile::kdeConnect:
            if (offer.canShareToDevice)
                offered.push_back({tile, IslandDropTarget::kdeConnect});
            break;
        case NotchDropTile::copy:
            offered.push_back({tile, IslandDropTarget::copy});
            break;
        case NotchDropTile::messages:
            break;
        case NotchDropTile::mail:
            if (offer.canMail)
                offered.push_back({tile, IslandDropTarget::mail});
            break;
        case NotchDropTile::shelf:
            if (offer.hasShelf)
                offered.push_back({tile, IslandDropTarget::shelf});
            break;
        case NotchDropTile::fitting:
            if (offer.hasRecipes && offer.fitting)
                offered.push_back({tile, IslandDropTarget::fitting});
            break;
        case NotchDropTile::zip:
            if (offer.hasRecipes && offer.dragged.hasFiles && offer.fitting != IslandRecipe::zip)
                offered.push_back({tile, IslandDropTarget::zip});
            break;
        case NotchDropTile::cutOut:
            if (offer.hasRecipes && offer.dragged.allImages)
                offered.push_back({tile, IslandDropTarget::cutOut});
            break;
        }
    }
    return offered.mid(0, mostTiles);
}

} // namespace talvorn
