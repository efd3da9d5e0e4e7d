/*
 * Builds a one-line row of icon, texts, flexible gap and actions, and paints the rounded
 * background behind them. The constructor does all the assembly; the children then draw
 * themselves, and paintEvent adds just the background, resolved against the current appearance.
 */
#include "TALVORN/kit/DSNowRow.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitShapes.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace talvorn {

DSNowRow::DSNowRow(const QString& symbol, std::optional<DSCategory> category,
                   std::optional<AdaptiveColor> tint, const QString& title,
                   const std::optional<QString>& detail, QWidget* actions, QWidget* parent)
    : QWidget(parent)
    , m_actions(actions) {
    m_icon = new SymbolTile(symbol, 13, V3Palette::white(), QSizeF(iconSide, iconSide), this);
    m_icon->setBackground(SymbolTile::Shape::roundedRect, squareColor(category, tint), iconRadius);

    m_title = new KitText(title, V3Palette::emphasis(), KitSystemColors::label(), this);
    // Two lines: beside its buttons in the narrow panel, a title at a larger desktop text size would
    // otherwise lose the words that say what is going on.
    m_title->setMaxLines(2);
    // Created without a parent; row->addLayout below hands it to the row layout, which owns it
    // from then on.
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->addWidget(m_title);
    // Without a detail no second label is made: m_detail stays null and the title alone is centred
    // beside the icon.
    if (detail) {
        m_detail = new KitText(*detail, V3Palette::caption(), KitSystemColors::secondaryLabel(), this);
        m_detail->setMaxLines(1);
        texts->addWidget(m_detail);
    }

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(10);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    row->addLayout(texts);
    row->addSpacerItem(new QSpacerItem(8, 0, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum));
    // Index 2 is the spacer, after the icon (0) and the texts (1). It takes the spare width and so
    // pushes the actions to the trailing end; an item inserted before it would shift the index.
    row->setStretch(2, 1);
    // Adding the widget to the layout makes this row its parent, which is how the row comes to own
    // the actions.
    if (actions)
        row->addWidget(actions, 0, Qt::AlignVCenter);
    // As tall as its title's lines at the width it is given.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The class overrides no heightForWidth: QWidget's own asks the layout, which passes on the
    // needs of the wrapping title.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

AdaptiveColor DSNowRow::squareColor(std::optional<DSCategory> category,
                                    const std::optional<AdaptiveColor>& tint) {
    // The order of the tests is the precedence: a tint wins even when a category is given too.
    if (tint)
        return *tint;
    if (category)
        return category->solid();
    return V3Palette::accent();
}

void DSNowRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    KitShapes::fillInBands(painter, KitShapes::continuousRoundedRect(QRectF(rect()), cornerRadius),
                           V3Palette::hover().resolve(KitEnvironment::appearance(this)));
}

} // namespace talvorn
