/*
 * Paints an optional filled shape with a symbol over it, resolving both colours against the
 * appearance at paint time. The constructor and setSymbol have the symbol prepared at the same
 * side that paintEvent later asks for. Setters store state and schedule a repaint; setFrame also
 * tells the layout, since the size hint depends on the frame and glyph size, not on the symbol or
 * shape.
 */
#include "TALVORN/kit/SymbolTile.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitShapes.h"
#include "TALVORN/kit/KitSymbols.h"
#include "platform/appearance/Appearance.h"

#include <QPainter>
#include <cmath>

namespace talvorn {

namespace {

qreal nonNegative(qreal value) {
    // Infinity would pass the comparison alone, so finiteness is tested too; NaN and negatives
    // also give 0.
    return std::isfinite(value) && value > 0 ? value : 0;
}

} // namespace

SymbolTile::SymbolTile(const QString& symbol, qreal glyphPixels, const AdaptiveColor& color,
                       const QSizeF& frame, QWidget* parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_glyphPixels(nonNegative(glyphPixels))
    , m_color(color)
    , m_frame(nonNegative(frame.width()), nonNegative(frame.height())) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // Layouts keep the tile at its size hint, neither stretching nor squeezing it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    prepareSymbol();
}

void SymbolTile::setSymbol(const QString& symbol) {
    // Status views set their symbol again with every reading, most often the same one.
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    prepareSymbol();
    update();
}

void SymbolTile::prepareSymbol() const {
    // An empty symbol is neither prepared nor painted, which leaves just the background.
    if (!m_symbol.isEmpty())
        KitSymbols::prepare(m_symbol, KitSymbols::sideForFont(m_glyphPixels));
}

void SymbolTile::setColor(const AdaptiveColor& color) {
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void SymbolTile::setBackground(Shape shape, const AdaptiveColor& fill, qreal radius) {
    m_shape = shape;
    m_fill = fill;
    m_radius = nonNegative(radius);
    update();
}

void SymbolTile::setFrame(const QSizeF& frame) {
    m_frame = QSizeF(nonNegative(frame.width()), nonNegative(frame.height()));
    // Without this the parent layout would go on using the old size hint.
    updateGeometry();
    update();
}

QSize SymbolTile::sizeHint() const {
    const qreal side = KitSymbols::sideForFont(m_glyphPixels);
    // A frame side of 0 falls back to the symbol's side, each direction on its own: a 27.5 x 0
    // frame with a symbol side of 18 gives 28 x 18.
    const qreal width = m_frame.width() > 0 ? m_frame.width() : side;
    const qreal height = m_frame.height() > 0 ? m_frame.height() : side;
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

void SymbolTile::paintEvent(QPaintEvent*) {
    const platform::AppearanceState appearance = KitEnvironment::appearance(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    if (m_shape != Shape::none) {
        const QColor fill = m_fill.resolve(appearance);
        if (m_shape == Shape::circle) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            // The shorter side is the diameter, so the circle stays round: in a 30 x 20 area it is
            // 20 across and starts at x = 5.
            const qreal side = std::min(area.width(), area.height());
            painter.drawEllipse(QRectF(area.center() - QPointF(side / 2, side / 2), QSizeF(side, side)));
        } else {
            painter.fillPath(KitShapes::continuousRoundedRect(area, m_radius), fill);
        }
    }
    if (!m_symbol.isEmpty())
        KitSymbols::paint(painter, area, m_symbol, KitSymbols::sideForFont(m_glyphPixels),
                          m_color.resolve(appearance));
}

} // namespace talvorn
