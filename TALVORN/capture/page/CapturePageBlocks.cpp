/*
 * Builds a guide step and a tool card from the same parts: a tinted symbol tile, a heading and a
 * caption. Each constructor lays its children out once. The step paints its number itself, so the
 * paint code depends on the tile size, margins and spacing chosen in the constructor. The card is
 * one button: its children let clicks through to it, and its fill is handed to PressableSurface.
 */
#include "TALVORN/capture/page/CapturePageBlocks.h"

#include "TALVORN/capture/page/CapturePageColors.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace talvorn {

HowToStep::HowToStep(int number, const QString& symbol, const QString& title, const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_number(number) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 6, 6, 0);
    row->setSpacing(12);
    auto* tile = new SymbolTile(symbol, 18, captureGuideTint(), QSizeF(44, 44));
    tile->setBackground(SymbolTile::Shape::roundedRect, captureGuideTint().withOpacity(0.13), 12);
    row->addWidget(tile, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* heading = new KitText(title, KitFont::make(13.5, QFont::DemiBold), KitSystemColors::label());
    auto* body = new KitText(text, V3Palette::caption(), KitSystemColors::secondaryLabel());
    column->addWidget(heading);
    column->addWidget(body);
    column->addStretch(1);
    row->addLayout(column, 1);
    // The number is painted and has no widget of its own, so the accessible name carries it.
    setAccessibleName(QStringLiteral("%1. %2. %3").arg(number).arg(title, text));
}

void HowToStep::paintEvent(QPaintEvent*) {
    // The number's badge overlaps the tile's top-trailing corner, drawn over the tile.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // x runs from 44 + 6 - 12 = 38 to 56 and y from 0 to 18. The tile spans x 0 to 44 and starts
    // at y 6 because of the row's top margin, so the badge ends where the text column begins.
    const QRectF badge(44 + 6 - 12, 0, 18, 18);
    painter.setPen(Qt::NoPen);
    painter.setBrush(captureGuideTint().resolve(KitEnvironment::appearance(this)));
    painter.drawEllipse(badge);
    painter.setPen(Qt::white);
    painter.setFont(KitFont::make(10, QFont::Bold));
    painter.drawText(badge, Qt::AlignCenter, QString::number(m_number));
}

ToolCard::ToolCard(const QString& symbol, const QString& title, const QString& text, QWidget* parent)
    : PressableSurface(18, parent) {
    // A button keeps its hinted height; the card grows to its text's and to its row's.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setFill(V3Palette::surface());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    auto* tile = new SymbolTile(symbol, 16, captureGuideTint(), QSizeF(36, 36));
    tile->setBackground(SymbolTile::Shape::roundedRect, captureGuideTint().withOpacity(0.13), 10);
    auto* heading = new KitText(title, KitFont::make(14, QFont::DemiBold), KitSystemColors::label());
    auto* body = new KitText(text, V3Palette::caption(), KitSystemColors::secondaryLabel());
    for (QWidget* child : std::initializer_list<QWidget*>{tile, heading, body}) {
        letClicksThrough(child);
        // The tile keeps its size at the left; the texts get no alignment, so they fill the width
        // and wrap inside it.
        column->addWidget(child, 0, child == tile ? Qt::AlignLeft : Qt::Alignment());
    }
    column->addStretch(1);
    setAccessibleName(title);
    setAccessibleDescription(text);
}

} // namespace talvorn
