/*
 * Lays out a pressable row card: icon tile, text column, flexible gap, optional badge and chevron.
 * The constructor does all the assembly and gathers one spoken text along the way, so that the
 * card is named by its texts and badge together. The badge is a small private widget that measures
 * and paints itself with one stored font, and is exposed by the card only as a plain QWidget.
 */
#include "TALVORN/kit/V2Card.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitShapes.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace talvorn {

namespace {

// A short text in a capsule of the well colour; digits keep equal widths in the kit's family.
class BadgeCapsule final : public QWidget {
public:
    // The stored font must be complete before the first sizeHint call, as the size is derived from
    // it. Mouse events pass through the badge, so a click on it still presses the card.
    BadgeCapsule(const QString& text, QWidget* parent)
        : QWidget(parent)
        , m_text(text) {
        m_font = V3Palette::caption();
        m_font.setWeight(QFont::DemiBold);
        setAccessibleName(text);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    // Leaves 8 points at each side of the text and 3 above and below. A text 20.4 wide and 14.2
    // high gives 21 + 16 = 37 by 15 + 6 = 21.
    QSize sizeHint() const override {
        const QFontMetricsF metrics(m_font);
        return {static_cast<int>(std::ceil(metrics.horizontalAdvance(m_text))) + 16,
                static_cast<int>(std::ceil(metrics.height())) + 6};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const platform::AppearanceState appearance = KitEnvironment::appearance(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(KitShapes::capsule(QRectF(rect())), V3Palette::track().resolve(appearance));
        painter.setFont(m_font);
        painter.setPen(KitSystemColors::label().resolve(appearance));
        painter.drawText(QRectF(rect()), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
    QFont m_font;
};

} // namespace

V2Card::V2Card(const QString& title, const QString& symbol, const std::optional<QString>& subtitle,
               const AdaptiveColor& tint, const std::optional<QString>& badge, QWidget* parent)
    : PressableSurface(cornerRadius, parent) {
    m_tile = new SymbolTile(symbol, 16, tint, QSizeF(tileSide, tileSide), this);
    m_tile->setBackground(SymbolTile::Shape::roundedRect, tint.withOpacity(0.13), 10);

    TextColumn column = makeTextColumn(title, subtitle, 2);
    m_title = column.title;
    m_subtitle = column.subtitle;
    QVBoxLayout* texts = column.layout;
    // Copied out of the column so that the badge's text can be added before the accessible name is
    // set.
    QString spoken = column.spokenText;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(padding, padding, padding, padding);
    row->setSpacing(12);
    row->addWidget(m_tile, 0, Qt::AlignVCenter);
    row->addLayout(texts);
    row->addSpacerItem(new QSpacerItem(4, 0, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum));
    // Index 2 is the spacer, after the tile and the text column. It takes the spare width and so
    // pushes badge and chevron to the trailing edge; an item inserted before it would shift the
    // index and stretch the wrong one.
    row->setStretch(2, 1);
    if (badge) {
        m_badge = new BadgeCapsule(*badge, this);
        row->addWidget(m_badge, 0, Qt::AlignVCenter);
        spoken += QStringLiteral(", ") + *badge;
    }
    m_chevron =
        new SymbolTile(QStringLiteral("chevron.right"), 11, KitSystemColors::tertiaryLabel(), QSizeF(), this);
    row->addWidget(m_chevron, 0, Qt::AlignVCenter);

    setText(title);
    setAccessibleName(spoken);
    setMinimumHeight(minimumHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

} // namespace talvorn
