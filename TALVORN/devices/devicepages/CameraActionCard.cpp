/*
 * Builds a clickable card from a symbol tile, a title and a wrapping text, and recolours it when
 * its feature turns on or off. The constructor lays out the three children and then hands symbol,
 * title and state to setContent(), so the first display and later updates take the same path. The
 * text is fixed at construction; symbol, title and state can change afterwards.
 */
#include "TALVORN/devices/devicepages/CameraActionCard.h"

#include "TALVORN/devices/devicepages/DevicePageColors.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V3Palette.h"

#include <QVBoxLayout>

namespace talvorn {

CameraActionCard::CameraActionCard(const QString& symbol, const QString& title, const QString& text, bool active,
                                   QWidget* parent)
    : PressableSurface(cornerRadius, parent) {
    m_tile = new SymbolTile(symbol, 16, DevicePageColors::accentMark, QSizeF(tileSide, tileSide), this);
    m_title = new KitText(title, KitFont::make(14, QFont::DemiBold), KitSystemColors::label(), this);
    m_text = new KitText(text, KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel(), this);
    m_text->setMaxLines(0);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->setSpacing(8);
    stack->addWidget(m_tile, 0, Qt::AlignLeft);
    stack->addWidget(m_title);
    stack->addWidget(m_text);
    stack->addStretch();
    // The children cover much of the card, so clicks on them have to reach the card for it to work
    // as one button.
    letClicksThrough(m_tile);
    letClicksThrough(m_title);
    letClicksThrough(m_text);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setContent(symbol, title, active);
}

void CameraActionCard::setContent(const QString& symbol, const QString& title, bool active) {
    m_active = active;
    m_tile->setSymbol(symbol);
    m_title->setText(title);
    m_tile->setColor(active ? V3Palette::white() : DevicePageColors::accentMark);
    m_tile->setBackground(SymbolTile::Shape::roundedRect,
                          active ? DevicePageColors::accentFill : DevicePageColors::accentMark.withOpacity(0.13), 10);
    setText(title);
    // The accessible name reads m_text, so the constructor must create the labels before it calls
    // this method.
    setAccessibleName(title + QStringLiteral(", ") + m_text->text());
}

QString CameraActionCard::title() const {
    return m_title->text();
}

} // namespace talvorn
