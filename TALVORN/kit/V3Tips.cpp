/*
 * Builds a card of short tips by making one row per tip, a symbol beside its sentence, and adding
 * the rows to a grid in list order. The sentence serves three purposes in a row: it is the visible
 * text, the object name and the accessible name.
 */
#include "TALVORN/kit/V3Tips.h"

#include "TALVORN/kit/EqualGrid.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3Palette.h"

#include <QHBoxLayout>

namespace talvorn {

V3Card* V3Tips::make(const QList<Tip>& tips, const AdaptiveColor& tint, QWidget* parent) {
    auto* card = new V3Card(padding, parent);
    auto* grid = new QWidget(card);
    auto* layout = new EqualGrid(minimumColumnWidth, spacing, maximumColumns, grid);
    for (const Tip& tip : tips) {
        auto* cell = new QWidget;
        cell->setObjectName(tip.second);
        auto* row = new QHBoxLayout(cell);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        auto* icon = new SymbolTile(tip.first, 13, tint, QSizeF(20, 0), cell);
        row->addWidget(icon, 0, Qt::AlignTop);
        auto* sentence =
            new KitText(tip.second, V3Palette::detail(), KitSystemColors::secondaryLabel(), cell);
        // The stretch gives the sentence all the width beside the icon, and top alignment keeps
        // its first line near the icon when it wraps.
        row->addWidget(sentence, 1, Qt::AlignTop);
        cell->setAccessibleName(tip.second);
        layout->addWidget(cell);
    }
    card->addContent(grid);
    return card;
}

} // namespace talvorn
