/*
 * Paints a control's rounded surface in a fixed order: fill, hairline border, then the focus ring
 * on top. Colours are kept as adaptive values and resolved against the caller's appearance at each
 * paint, so nothing here goes stale when that changes. Both paint methods save and restore the
 * painter, leaving its pen, brush and opacity as the caller had them.
 */
#include "TALVORN/kit/KitBezel.h"

#include "TALVORN/kit/KitShapes.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"

#include <QPainter>

namespace talvorn {

namespace {

QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

} // namespace

const AdaptiveColor& KitBezel::fill() {
    static const AdaptiveColor color = V3Palette::adaptive(0xFFFFFF, 0x3A3A40, 0xFFFFFF, 0x46464D);
    return color;
}

const AdaptiveColor& KitBezel::pressedFill() {
    static const AdaptiveColor color = V3Palette::adaptive(0xE6E6EB, 0x4A4A52, 0xD8D8DE, 0x56565E);
    return color;
}

const AdaptiveColor& KitBezel::border() {
    static const AdaptiveColor color{withAlpha(Qt::black, 0.16), withAlpha(Qt::white, 0.14),
                                     withAlpha(Qt::black, 0.55), withAlpha(Qt::white, 0.55)};
    return color;
}

void KitBezel::paint(QPainter& painter, const QRectF& rect, qreal radius,
                     const platform::AppearanceState& appearance, State state) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Multiplied, not set, so a caller's own fade is kept: 0.5 becomes 0.225.
    if (!state.enabled)
        painter.setOpacity(painter.opacity() * disabledOpacity);
    // The half-unit inset keeps the border, one unit wide and centred on the path, inside the
    // rectangle.
    const QPainterPath shape = KitShapes::continuousRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius);
    KitShapes::fillInBands(painter, shape, (state.pressed ? pressedFill() : fill()).resolve(appearance));
    QPen edge(border().resolve(appearance));
    edge.setWidthF(1);
    painter.strokePath(shape, edge);
    painter.restore();
    if (state.focused && state.enabled)
        paintFocusRing(painter, rect, radius, appearance);
}

void KitBezel::paintFocusRing(QPainter& painter, const QRectF& rect, qreal radius,
                              const platform::AppearanceState& appearance) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen ring(V3Palette::accent().resolve(appearance));
    ring.setWidthF(2);
    painter.setPen(ring);
    painter.setBrush(Qt::NoBrush);
    // Inset by half the pen's width of 2. The radius shrinks by the same 1 to keep the corners
    // parallel, and stops at 0 for square shapes.
    painter.drawPath(
        KitShapes::continuousRoundedRect(rect.adjusted(1, 1, -1, -1), std::max<qreal>(0, radius - 1)));
    painter.restore();
}

} // namespace talvorn
