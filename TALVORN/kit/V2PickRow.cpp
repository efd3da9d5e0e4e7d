/*
 * Lays out one option row and keeps its look in step with the button's checked state, which is the
 * one record of the selection. A click leaves that state alone because nextCheckState() is empty;
 * the caller answers with setSelected(), which stores the state and then restyles through
 * applySelection().
 */
#include "TALVORN/kit/V2PickRow.h"

#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V3Palette.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace talvorn {

V2PickRow::V2PickRow(const QString& title, const QString& symbol, const std::optional<QString>& subtitle,
                     bool selected, const AdaptiveColor& tint, QWidget* trailing, QWidget* parent)
    : PressableSurface(cornerRadius, parent)
    , m_tint(tint)
    , m_trailing(trailing) {
    m_tile = new SymbolTile(symbol, 16, tint, QSizeF(tileSide, tileSide), this);
    TextColumn column = makeTextColumn(title, subtitle, 1);
    m_title = column.title;
    m_subtitle = column.subtitle;
    QVBoxLayout* texts = column.layout;
    const QString spoken = column.spokenText;
    m_check = new SymbolTile(QStringLiteral("checkmark.circle.fill"), 18, tint, QSizeF(), this);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(padding, padding, padding, padding);
    row->setSpacing(12);
    row->addWidget(m_tile, 0, Qt::AlignVCenter);
    row->addLayout(texts);
    row->addSpacerItem(new QSpacerItem(4, 0, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum));
    // The index counts layout items: 0 is the tile, 1 the texts, 2 the spacer. An item inserted
    // before the spacer would need a new index here.
    row->setStretch(2, 1);
    if (trailing)
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    row->addWidget(m_check, 0, Qt::AlignVCenter);

    setText(title);
    setAccessibleName(spoken);
    setCheckable(true);
    setChecked(selected);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    applySelection();
}

void V2PickRow::nextCheckState() {
    // The caller owns the selection and sets it in answer to clicked().
}

void V2PickRow::setSelected(bool selected) {
    setChecked(selected);
    applySelection();
}

// Reads isChecked() instead of taking a parameter, so setChecked() has to come first. It also
// needs m_tile and m_check to exist.
void V2PickRow::applySelection() {
    const bool selected = isChecked();
    m_tile->setColor(selected ? V3Palette::white() : m_tint);
    m_tile->setBackground(SymbolTile::Shape::roundedRect, selected ? m_tint : m_tint.withOpacity(0.13), 11);
    m_check->setVisible(selected);
    setOutline(selected ? std::optional<AdaptiveColor>(m_tint) : std::nullopt, selectedOutlineWidth);
}

} // namespace talvorn
