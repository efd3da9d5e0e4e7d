/*
 * Builds a pressable tile whose content is laid out once, in the constructor: a header row with
 * the disc and any accessory, then the title, then an optional subtitle. The prominent flag picks
 * the tile's fill and the colours of disc, title and subtitle together, so a change to one branch
 * has to be matched in the others to keep the text readable. The children stay reachable through
 * the accessors.
 */
#include "TALVORN/kit/V2BigChoice.h"

#include "TALVORN/kit/FittingText.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V3Palette.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace talvorn {

V2BigChoice::V2BigChoice(const QString& title, const QString& symbol, const std::optional<QString>& subtitle,
                         bool prominent, const AdaptiveColor& tint,
                         QWidget* accessory, QWidget* parent)
    : PressableSurface(cornerRadius, parent)
    , m_prominent(prominent) {
    setFill(prominent ? tint : V3Palette::surface());

    m_disc =
        new SymbolTile(symbol, 17, prominent ? V3Palette::white() : tint, QSizeF(discSide, discSide), this);
    m_disc->setBackground(SymbolTile::Shape::circle,
                          prominent ? AdaptiveColor::fixed(QColor(0, 0, 0)).withOpacity(0.14)
                                    : tint.withOpacity(0.14));
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(8);
    header->addWidget(m_disc, 0, Qt::AlignTop);
    // The spacer soaks up the free width, which pins the disc to the leading edge and the
    // accessory to the trailing one.
    header->addSpacerItem(new QSpacerItem(4, 0, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum));
    if (accessory) {
        // Its clicks fall through to the tile; it keeps its tool tip.
        m_accessory = accessory;
        // The header row is not yet inside a layout installed on the tile, so the parent is set by
        // hand; from here on the tile owns the accessory.
        m_accessory->setParent(this);
        header->addWidget(m_accessory, 0, Qt::AlignTop);
    }

    m_title = new FittingText(title, KitFont::make(17, QFont::DemiBold, KitFont::Design::rounded),
                              prominent ? V3Palette::white() : KitSystemColors::label(), 2, 0.85, this);
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->setSpacing(10);
    stack->addLayout(header);
    stack->addWidget(m_title);
    QString spoken = title;
    if (subtitle) {
        m_subtitle = new KitText(
            *subtitle, V3Palette::detail(),
            prominent ? V3Palette::white().withOpacity(0.8) : KitSystemColors::secondaryLabel(), this);
        // A second line rather than an ellipsis where the column is narrow or the desktop's text large.
        m_subtitle->setMaxLines(2);
        letClicksThrough(m_subtitle);
        stack->addWidget(m_subtitle);
        spoken += QStringLiteral(", ") + *subtitle;
    }
    // Spare height goes below the content, so a tile stretched past its minimum keeps its text at
    // the top.
    stack->addStretch(1);

    setText(title);
    setAccessibleName(spoken);
    setMinimumHeight(minimumHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

} // namespace talvorn
