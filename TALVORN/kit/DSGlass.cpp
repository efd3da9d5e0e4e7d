/*
 * Turns an appearance state into a fill, a border colour and a border width, and paints them as a
 * rounded rectangle. Both painters ask styleFor for the fill; paint also uses its border, while
 * paintHint draws a rim of its own. The painter's state is saved and restored around the drawing,
 * so the caller's pen and brush survive.
 */
#include "TALVORN/kit/DSGlass.h"

#include "TALVORN/kit/KitShapes.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"

#include <QPainter>

namespace talvorn {

DSGlass::Style DSGlass::styleFor(const platform::AppearanceState& appearance) {
    if (appearance.reduceTransparency)
        return {V3Palette::window().resolve(appearance), V3Palette::separator().resolve(appearance), 1.0};
    return {V3Palette::surface().withOpacity(0.85).resolve(appearance),
            V3Palette::separator().withOpacity(0.5).resolve(appearance), 0.5};
}

void DSGlass::paint(QPainter& painter, const QRectF& rect, qreal cornerRadius,
                    const platform::AppearanceState& appearance) {
    const Style style = styleFor(appearance);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    KitShapes::fillInBands(painter, KitShapes::continuousRoundedRect(rect, cornerRadius), style.fill);
    QPen pen(style.border);
    pen.setWidthF(style.borderWidth);
    painter.setPen(pen);
    // The fill is already down; a brush left set by the caller would fill this path again over it.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(KitShapes::strokeWithin(rect, cornerRadius, style.borderWidth));
    painter.restore();
}

void DSGlass::paintHint(QPainter& painter, const QRectF& rect, qreal cornerRadius,
                        const platform::AppearanceState& appearance) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    KitShapes::fillInBands(painter, KitShapes::continuousRoundedRect(rect, cornerRadius), styleFor(appearance).fill);
    // The alpha is qRound(30.6) = 31 of 255 and does not follow the appearance.
    painter.setPen(QPen(QColor(255, 255, 255, qRound(255 * 0.12)), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(KitShapes::strokeWithin(rect, cornerRadius, 1));
    painter.restore();
}

} // namespace talvorn
