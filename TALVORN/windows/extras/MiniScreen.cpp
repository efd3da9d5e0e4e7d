/*
 * Draws a small screen with one region filled in and reports when the pointer enters or leaves.
 * Hovering does not change the look by itself: the owner answers hoverChanged and calls
 * setHighlighted, which repaints in the stronger colors.
 */
#include "TALVORN/windows/extras/MiniScreen.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitShapes.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "platform/appearance/Appearance.h"

#include <QPainter>
#include <algorithm>

namespace talvorn {

MiniScreen::MiniScreen(const QRectF& region, QWidget* parent)
    : QAbstractButton(parent)
    , m_region(region) {
    setFixedSize(drawingWidth, drawingHeight);
    setCursor(Qt::ArrowCursor);
    // Neither a click nor the Tab key moves the keyboard focus here.
    setFocusPolicy(Qt::NoFocus);
}

void MiniScreen::setHighlighted(bool highlighted) {
    if (highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    update();
}

// The left half (0, 0, 0.5, 1) becomes 18 × 25 at (1.5, 1.5): 0.5 * 42 - 3 and 28 - 3. The right
// half starts at 22.5, which leaves a gap of 3 between them.
QRectF MiniScreen::filledRect(const QRectF& region) {
    const qreal width = std::max(3.0, region.width() * drawingWidth - 3);
    const qreal height = std::max(3.0, region.height() * drawingHeight - 3);
    return {region.x() * drawingWidth + 1.5, region.y() * drawingHeight + 1.5, width, height};
}

void MiniScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const platform::AppearanceState appearance = KitEnvironment::appearance(this);
    const QColor primary = KitSystemColors::label().resolve(appearance);
    const QRectF area(0, 0, drawingWidth, drawingHeight);
    // Scales the color's own alpha instead of replacing it, so a translucent label color stays
    // proportionally fainter.
    auto withOpacity = [](QColor color, qreal opacity) {
        color.setAlphaF(color.alphaF() * opacity);
        return color;
    };
    painter.fillPath(KitShapes::continuousRoundedRect(area, 4),
                     withOpacity(primary, m_highlighted ? 0.10 : 0.05));
    painter.fillPath(KitShapes::continuousRoundedRect(filledRect(m_region), 2.5),
                     m_highlighted ? KitSystemColors::accent().resolve(appearance)
                                   : withOpacity(primary, 0.45));
    painter.setPen(QPen(withOpacity(primary, m_highlighted ? 0.40 : 0.18), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(KitShapes::strokeWithin(area, 4, 1));
}

void MiniScreen::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    Q_EMIT hoverChanged(true);
}

void MiniScreen::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    Q_EMIT hoverChanged(false);
}

} // namespace talvorn
