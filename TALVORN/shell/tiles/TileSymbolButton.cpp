/*
 * Paints a fixed-size button in up to three layers, back to front: the capsule, the white disc and
 * the symbol. Colours are resolved against the current appearance on each paint, so no resolved
 * colour is stored. The symbol's side comes from the same font pixel size when it is prepared and
 * when it is drawn.
 */
#include "TALVORN/shell/tiles/TileSymbolButton.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitShapes.h"
#include "TALVORN/kit/KitSymbols.h"
#include "platform/appearance/Appearance.h"

#include <QPainter>

namespace talvorn {

TileSymbolButton::TileSymbolButton(const QString& symbol, int pixels, const AdaptiveColor& color,
                                   std::optional<AdaptiveColor> capsule, QSize size, const QString& label,
                                   QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_pixels(pixels)
    , m_color(color)
    , m_capsule(std::move(capsule)) {
    setFixedSize(size);
    setToolTip(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    KitSymbols::prepare(m_symbol, KitSymbols::sideForFont(m_pixels));
}

void TileSymbolButton::paintEvent(QPaintEvent*) {
    const platform::AppearanceState appearance = KitEnvironment::appearance(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.35);
    const QRectF area(rect());
    // The corner radius is half the height, so a button 20 high gets a radius of 10.
    if (m_capsule)
        painter.fillPath(KitShapes::continuousRoundedRect(area, area.height() / 2),
                         m_capsule->resolve(appearance));
    const qreal side = KitSymbols::sideForFont(m_pixels);
    // drawEllipse takes radii, so a symbol side of 20 gives a disc 14 across.
    if (m_disc) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(area.center(), side * 0.35, side * 0.35);
    }
    KitSymbols::paint(painter, area, m_symbol, side, m_color.resolve(appearance));
}

} // namespace talvorn
