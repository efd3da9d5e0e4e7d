/*
 * Stacks an optional symbol, a value and its label in a column on a shadowed surface, and gives
 * the whole tile one accessible name.
 */
#include "TALVORN/kit/V2Figure.h"

#include "TALVORN/kit/FittingText.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V2Shadow.h"
#include "TALVORN/kit/V3Palette.h"

#include <QVBoxLayout>

namespace talvorn {

V2Figure::V2Figure(const QString& label, const QString& value, const std::optional<QString>& symbol,
                   const AdaptiveColor& tint, QWidget* parent)
    : KitSurface(cornerRadius, parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->setSpacing(6);
    QString spoken;
    if (symbol) {
        m_symbol = new SymbolTile(*symbol, 14, tint, QSizeF(), this);
        // The alignment keeps the symbol at its own width at the left; without it the layout would
        // stretch the widget across the column.
        stack->addWidget(m_symbol, 0, Qt::AlignLeft);
    }
    m_value = new FittingText(value, KitFont::make(22, QFont::Bold, KitFont::Design::rounded),
                              KitSystemColors::label(), 1, 0.6, this);
    stack->addWidget(m_value);
    m_label = new KitText(label, V3Palette::detail(), KitSystemColors::secondaryLabel(), this);
    m_label->setMaxLines(1);
    stack->addWidget(m_label);
    // The value comes before the label, in the order they are shown: value 12 with label Sessions
    // gives "12, Sessions". The symbol adds nothing to the name.
    setAccessibleName(value + QStringLiteral(", ") + label);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    new V2Shadow(this, cornerRadius);
}

} // namespace talvorn
