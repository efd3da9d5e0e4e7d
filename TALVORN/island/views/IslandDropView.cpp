/*
 * Draws the island during a drag: a header on both sides of the notch saying what is dragged, and
 * the tiles it can be dropped on, with the targeted one lit. tile gathers a target's wording,
 * symbol and tint; paint takes these looks together with rectangles and a targeted index worked
 * out by the caller. summary, titleLines and caption settle the texts that paint draws. These
 * methods keep nothing between calls, so a change of target shows when paint runs again with the
 * new index.
 */
#include "TALVORN/island/views/IslandDropView.h"

#include "TALVORN/island/views/IslandLabels.h"
#include "TALVORN/island/views/IslandPaint.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "platform/appearance/Appearance.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <algorithm>
#include <optional>
#include <utility>

namespace talvorn {

namespace {

AdaptiveColor tintOf(NotchDropTile tile) {
    switch (tile) {
    case NotchDropTile::shelf:
        return AdaptiveColor{QColor(0x2F7FEA), QColor(0x4BA3FF), QColor(0x1F68CC), QColor(0x4BA3FF)};
    case NotchDropTile::kdeConnect:
        return AdaptiveColor{QColor(0x32ADE6), QColor(0x64D2FF), QColor(0x0071A4), QColor(0x70D7FF)};
    case NotchDropTile::copy:
        return KitSystemColors::green();
    case NotchDropTile::fitting:
    case NotchDropTile::zip:
    case NotchDropTile::cutOut:
        return KitSystemColors::accent();
    case NotchDropTile::mail:
    case NotchDropTile::messages:
        return KitSystemColors::blue();
    }
    // Reached by a value outside the cases; leaving out a default label lets the compiler warn
    // about a tile that has no case.
    return KitSystemColors::accent();
}

} // namespace

IslandDropView::Summary IslandDropView::summary(const IslandDragged& dragged) {
    Summary made;
    made.symbol = dragged.hasFiles ? QStringLiteral("doc.fill") : QStringLiteral("link");
    // One thing goes by its name, or by a plain word where the name is unset; from two on the
    // count is told, as in "3 files".
    if (dragged.count < 2)
        made.text = dragged.name.value_or(dragged.hasFiles ? QStringLiteral("File") : QStringLiteral("Link"));
    else
        made.text = QStringLiteral("%1 %2").arg(dragged.count).arg(dragged.hasFiles ? QStringLiteral("files")
                                                                                      : QStringLiteral("links"));
    return made;
}

IslandDropView::Tile IslandDropView::tile(IslandDropTarget target) {
    const NotchDropTile kind = notchDropTileOf(target);
    Tile made{kind, notchDropTileTitle(kind), notchDropTileDetail(kind), notchDropTileSymbol(kind), tintOf(kind)};
    // This tile's stock detail is replaced here, while the others keep theirs.
    if (kind == NotchDropTile::fitting)
        made.detail = QStringLiteral("Next to them");
    return made;
}

QFont IslandDropView::titleFont(const QFont& font) { return islandFont(font, 12, QFont::DemiBold); }
QFont IslandDropView::captionFont(const QFont& font) { return islandFont(font, 10, QFont::Normal); }

// Gives one line if the title fits, else two, split at the space that leaves the longer part
// shortest. With letters of equal width, "Send to my phone" has longer parts of 11, 8 and 10
// letters at its three spaces, so it becomes "Send to" and "my phone".
QStringList IslandDropView::titleLines(const QString& title, const QFontMetricsF& metrics, double width) {
    const auto fits = [&](const QString& line) { return metrics.horizontalAdvance(line) <= width; };
    if (fits(title))
        return {title};
    std::optional<std::pair<QString, QString>> best;
    double bestLonger = 0;
    // The search ends at -1, when no space is left. A space at position 0 ends it too, so no split
    // has an empty first part.
    for (qsizetype at = title.indexOf(QLatin1Char(' ')); at > 0; at = title.indexOf(QLatin1Char(' '), at + 1)) {
        const QString first = title.left(at), second = title.mid(at + 1);
        const double longer = std::max(metrics.horizontalAdvance(first), metrics.horizontalAdvance(second));
        // The strict comparison keeps the earlier split on a tie.
        if (!best || longer < bestLonger) {
            best = std::pair{first, second};
            bestLonger = longer;
        }
    }
    const auto shortened = [&](const QString& line) { return metrics.elidedText(line, Qt::ElideRight, width); };
    // A title with no usable space stays on one line and is cut with an ellipsis.
    if (!best)
        return {shortened(title)};
    // Each part is shortened by itself; one that fits comes back unchanged.
    return {shortened(best->first), shortened(best->second)};
}

QString IslandDropView::caption(const Tile& tile, bool targeted) {
    if (!targeted)
        return tile.detail;
    if (tile.tile == NotchDropTile::shelf)
        return QStringLiteral("Release to keep");
    if (tile.tile == NotchDropTile::copy)
        return QStringLiteral("Release to copy");
    return QStringLiteral("Release to go");
}

void IslandDropView::paint(QPainter& painter, const QRectF& island, QSizeF notch, const IslandDragged& dragged,
                           const QList<std::pair<Tile, QRectF>>& tiles, std::optional<qsizetype> targeted,
                           const QFont& font) {
    // The island is always dark: its colours resolve as a dark appearance has them.
    const platform::AppearanceState dark{.colorScheme = platform::ColorScheme::dark};
    // Paired with the last restore, so the caller's painter gets back its pen, brush and font.
    painter.save();
    // The header, level with the notch: each side takes half of what the notch leaves.
    const double side = std::max(0.0, (island.width() - notch.width()) / 2);
    // For an island 600 wide and a notch of 200, `side` is 200: the left area runs from 16 to 200
    // and the right one from 400 to 584.
    const QRectF left(island.left() + 16, island.top(), side - 16, notch.height());
    const QRectF right(island.right() - side, island.top(), side - 16, notch.height());
    const Summary about = summary(dragged);
    const double symbolSide = KitSymbols::sideForFont(11);
    KitSymbols::paint(painter, QRectF(left.left(), left.center().y() - symbolSide / 2, symbolSide, symbolSide),
                      about.symbol, symbolSide, islandWhite(0.7));
    painter.setFont(islandFont(font, 12, QFont::DemiBold));
    painter.setPen(islandWhite(0.85));
    const QRectF text = left.adjusted(symbolSide + 6, 0, 0, 0);
    // Cutting in the middle keeps both the start of a file name and its extension readable.
    painter.drawText(text, int(Qt::AlignLeft | Qt::AlignVCenter),
                     painter.fontMetrics().elidedText(about.text, Qt::ElideMiddle, int(text.width())));
    painter.setFont(islandFont(font, 11, QFont::Normal));
    painter.setPen(islandWhite(0.45));
    painter.drawText(right, int(Qt::AlignRight | Qt::AlignVCenter), QStringLiteral("Drop on a tile"));

    for (qsizetype index = 0; index < tiles.size(); ++index) {
        const auto& [look, rect] = tiles.at(index);
        // An unset `targeted` equals no index, so no tile is lit then.
        const bool lit = targeted == index;
        const QColor tint = look.tint.resolve(dark);
        painter.save();
        if (lit) {
            // Scaling works from the painter's origin, so the origin is moved to the tile's centre
            // and back; otherwise the tile would drift as it grows. The code below can go on using
            // `rect` unscaled.
            painter.translate(rect.center());
            painter.scale(targetedScale, targetedScale);
            painter.translate(-rect.center());
        }
        QPainterPath body;
        // The inset of 0.5 keeps the 1 px border of an unlit tile within its rectangle.
        body.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
        painter.fillPath(body, islandWhite(lit ? 0.12 : 0.05));
        QPen edge(lit ? tint : islandWhite(0.18), lit ? 1.5 : 1);
        // Dashes are measured in pen widths, and the default square cap would lengthen each by one
        // width, narrowing the gaps from 4 to 3.
        edge.setCapStyle(Qt::FlatCap);
        edge.setJoinStyle(Qt::MiterJoin);
        if (!lit)
            edge.setDashPattern({5.0, 4.0});
        painter.setPen(edge);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(body);

        // The well, the title and the caption, 6 apart, centred in the tile.
        painter.setFont(titleFont(font));
        const QFontMetricsF titleMetrics(painter.font());
        const QStringList lines = titleLines(look.title, titleMetrics, titleWidth(rect.width()));
        const double titleHeight = titleMetrics.height() * double(lines.size());
        // The class name is needed because the local variable hides the method of the same name.
        const QFont captionFont = IslandDropView::captionFont(font);
        const double captionHeight = QFontMetricsF(captionFont).height();
        // With a title line of 15 and a caption of 12 the column is 77 high and starts 38.5 above
        // the centre; a second title line makes it 92 and the start 46 above.
        const double column = 38 + 6 + titleHeight + 6 + captionHeight;
        double y = rect.center().y() - column / 2;
        const QRectF well(rect.center().x() - 19, y, 38, 38);
        QColor wellFill = tint;
        // A lit well has the full tint, so its symbol is painted nearly black to stand out; an
        // unlit one is faint behind a symbol in the tint itself.
        if (!lit)
            wellFill.setAlphaF(0.16f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(wellFill);
        painter.drawRoundedRect(well, 11, 11);
        KitSymbols::paint(painter, well, look.symbol, KitSymbols::sideForFont(18),
                          lit ? QColor::fromRgbF(0, 0, 0, 0.85f) : tint);
        y += 38 + 6;
        painter.setPen(Qt::white);
        const double titleLeft = rect.center().x() - titleWidth(rect.width()) / 2;
        for (qsizetype line = 0; line < lines.size(); ++line)
            painter.drawText(QRectF(titleLeft, y + titleMetrics.height() * double(line), titleWidth(rect.width()),
                                    titleMetrics.height()),
                             int(Qt::AlignCenter), lines.at(line));
        y += titleHeight + 6;
        painter.setFont(captionFont);
        painter.setPen(lit ? tint : islandWhite(0.5));
        // The caption has a single line, so a long one is cut with an ellipsis where a title would
        // wrap.
        const QRectF line(rect.center().x() - captionWidth(rect.width()) / 2, y, captionWidth(rect.width()), captionHeight);
        painter.drawText(line, int(Qt::AlignCenter),
                         painter.fontMetrics().elidedText(caption(look, lit), Qt::ElideRight, int(line.width())));
        // Drops a lit tile's scaling before the next tile is drawn.
        painter.restore();
    }
    painter.restore();
}

} // namespace talvorn
