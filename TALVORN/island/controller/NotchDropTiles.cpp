#include "TALVORN/island/controller/NotchDropTiles.h"

namespace talvorn {

QList<NotchDropTile> notchDropTiles(const std::optional<QStringList>& saved) {
    if (!saved)
        return {NotchDropTile::shelf, NotchDropTile::airDrop, NotchDropTile::copy, NotchDropTile::fitting};
    QList<NotchDropTile> tiles;
    for (const QString& name : *saved) {
        const std::optional<NotchDropTile> tile = notchDropTileFromName(name);
        if (tile && !tiles.contains(*tile))
            tiles.push_back(*tile);
    }
    return tiles;
}

QList<std::pair<NotchDropTile, IslandDropTarget>> offeredDropTiles(const std::optional<QStringList>& saved,
                                                                    bool canMail) {
    constexpr qsizetype mostTiles = 5;
    QList<std::pair<NotchDropTile, IslandDropTarget>> offered;
    for (NotchDropTile tile : notchDropTiles(saved)) {
        switch (tile) {
        case NotchDropTile::airDrop:
            offered.push_back({tile, IslandDropTarget::airDrop});
            break;
        case NotchDropTile::copy:
            offered.push_back({tile, IslandDropTarget::copy});
            break;
        case NotchDropTile::messages:
            offered.push_back({tile, IslandDropTarget::messages});
            break;
        case NotchDropTile::mail:
            if (canMail)
                offered.push_back({tile, IslandDropTarget::mail});
            break;
        case NotchDropTile::shelf:
        case NotchDropTile::fitting:
        case NotchDropTile::zip:
        case NotchDropTile::cutOut:
            break;
        }
    }
    return offered.mid(0, mostTiles);
}

} // namespace talvorn
