/*
 * Assembles a static panel in one row, with a symbol tile, an explanatory text and an optional
 * action widget, and puts a shadow on it.
 */
#include "TALVORN/kit/V2Empty.h"

#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V2Shadow.h"
#include "TALVORN/kit/V3Palette.h"

#include <QHBoxLayout>

namespace talvorn {

V2Empty::V2Empty(const QString& symbol, const QString& text, QWidget* action, QWidget* parent)
    : KitSurface(cornerRadius, parent)
    , m_action(action) {
    m_tile = new SymbolTile(symbol, 20, KitSystemColors::secondaryLabel(), QSizeF(tileSide, tileSide), this);
    m_tile->setBackground(SymbolTile::Shape::roundedRect, V3Palette::track(), 14);
    m_text = new KitText(text, KitFont::make(14, QFont::Normal), KitSystemColors::secondaryLabel(), this);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(padding, padding, padding, padding);
    row->setSpacing(16);
    row->addWidget(m_tile, 0, Qt::AlignVCenter);
    row->addWidget(m_text, 0, Qt::AlignVCenter);
    row->addSpacerItem(new QSpacerItem(12, 0, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum));
    // Index 2 is the spacer after tile and text; it takes the spare width, so the action sits at
    // the trailing edge. Adding an item before it means changing this index.
    row->setStretch(2, 1);
    // The row is already installed on the panel, so adding the action also makes the panel its
    // parent. Without one, the row simply ends in the spacer.
    if (action)
        row->addWidget(action, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    new V2Shadow(this, cornerRadius);
}

} // namespace talvorn
