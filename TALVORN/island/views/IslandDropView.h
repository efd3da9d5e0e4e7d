#pragma once

#include "TALVORN/island/controller/IslandValues.h"
#include "TALVORN/kit/AdaptiveColor.h"

#include <QFont>
#include <QFontMetricsF>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <optional>

class QPainter;

namespace talvorn {

// What the drop phase draws: a header straddling the notch (what is dragged left of it, "Drop on a
// tile" right of it) and, under it, the row of tiles the controller offers, each with its symbol in a
// tinted well, its title and a caption, the one under the dragged items lit up. The island's window
// takes the drop itself, so this only draws.
class IslandDropView final {
public:
    struct Summary {
        QString symbol;
        QString text;
        friend bool operator==(const Summary&, const Summary&) = default;
    };
    struct Tile {
        NotchDropTile tile = NotchDropTile::shelf;
        QString title;
        QString detail;
        QString symbol;
        AdaptiveColor tint;
    };
    static constexpr double tileHeight = 104;
    // The row's padding above and below its tiles; without tiles the row is the padding alone.
    static constexpr double rowTop = 6;
    static constexpr double rowBottom = 20;
    static constexpr double targetedScale = 1.04;

    // "beach.png" for one named file, "File" or "Link" without a name, "3 files", "2 links".
    static Summary summary(const IslandDragged& dragged);
    // The look of the tile that sends the items to `target`.
    static Tile tile(IslandDropTarget target);
    // The caption under the title: the detail, or while the items hover over it what letting go does.
    static QString caption(const Tile& tile, bool targeted);
    // The title as it is drawn in `width`: one line where it fits, else broken at the space that
    // leaves the longer line shortest, so that five tiles side by side still show every title whole.
    // A word wider than a tile is shortened, the only case that is.
    static QStringList titleLines(const QString& title, const QFontMetricsF& metrics, double width);
    // The font of a tile's title, from the island's `font`.
    static QFont titleFont(const QFont& font);
    // The caption's font, and the width its one line has in a tile.
    static QFont captionFont(const QFont& font);
    static double captionWidth(double tileWidth) { return tileWidth - 8; }
    // How wide a tile's title may run in a tile of `tileWidth`.
    static double titleWidth(double tileWidth) { return tileWidth - 6; }
    // The tile row's height with its padding, which the island is sized from.
    static double rowHeight(qsizetype tiles) { return rowTop + rowBottom + (tiles > 0 ? tileHeight : 0); }

    // `tiles` stand where the controller placed them, in `island`'s coordinates; `notch` is the
    // notch's size (the header's gap and height).
    static void paint(QPainter& painter, const QRectF& island, QSizeF notch, const IslandDragged& dragged,
                      const QList<std::pair<Tile, QRectF>>& tiles, std::optional<qsizetype> targeted,
                      const QFont& font);
};

} // namespace talvorn
