/*
 * Draws a filled circle with a symbol in its middle and accepts clicks inside that circle only.
 * The diameter is fixed at construction and shared by the size, the painting and the hit test,
 * while setLook() may change symbol and colours at any time.
 */
#include "TALVORN/devices/devicepages/RoundSymbolButton.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/V2PressStyle.h"
#include "platform/appearance/Appearance.h"

#include <QPainter>
#include <cmath>

namespace talvorn {

RoundSymbolButton::RoundSymbolButton(const QString& symbol, qreal symbolSide, qreal diameter, AdaptiveColor symbolColor,
                                     AdaptiveColor circleColor, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_side(symbolSide)
    , m_diameter(diameter)
    , m_symbolColor(std::move(symbolColor))
    , m_circle(std::move(circleColor)) {
    // Rounded up so a fractional circle is not cut off: 33.5 gives a 34 pixel widget, and
    // paintEvent() leaves 0.25 on each side.
    const int side = int(std::ceil(diameter));
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    V2PressStyle::apply(this);
}

void RoundSymbolButton::setLook(const QString& symbol, AdaptiveColor symbolColor, AdaptiveColor circleColor) {
    m_symbol = symbol;
    m_symbolColor = std::move(symbolColor);
    m_circle = std::move(circleColor);
    update();
}

QSize RoundSymbolButton::sizeHint() const {
    const int side = int(std::ceil(m_diameter));
    return {side, side};
}

bool RoundSymbolButton::hitButton(const QPoint& position) const {
    const QPointF centre = QRectF(rect()).center();
    // Measures from the pixel's middle, not its corner. With a diameter of 88, pixel (0, 44) lies
    // about 43.5 from the centre and hits, while the corner (0, 0) lies about 61.5 away and
    // misses.
    const QPointF offset = QPointF(position) + QPointF(0.5, 0.5) - centre;
    return std::hypot(offset.x(), offset.y()) <= m_diameter / 2;
}

void RoundSymbolButton::paintEvent(QPaintEvent*) {
    // Colours are resolved at each paint, so they suit the current appearance.
    const platform::AppearanceState appearance = KitEnvironment::appearance(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_circle.resolve(appearance));
    const QRectF circle((width() - m_diameter) / 2, (height() - m_diameter) / 2, m_diameter, m_diameter);
    painter.drawEllipse(circle);
    KitSymbols::paint(painter, circle, m_symbol, m_side, m_symbolColor.resolve(appearance));
    if (hasFocus()) {
        QPen ring(palette().highlight().color(), 2);
        painter.setPen(ring);
        painter.setBrush(Qt::NoBrush);
        // The 2 wide pen straddles its path, so moving the path in by 1 keeps the focus ring
        // inside the circle.
        painter.drawEllipse(circle.adjusted(1, 1, -1, -1));
    }
}

} // namespace talvorn
