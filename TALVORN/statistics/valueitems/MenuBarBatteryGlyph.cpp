/*
 * Draws a small battery in layers: outline, terminal, then the level with an optional badge cut
 * into it. The fixed rectangles share one coordinate space, which paint moves to the requested
 * origin. A badge is handled by path arithmetic instead of overpainting, so the gap around it
 * stays transparent on whatever lies behind.
 */
#include "TALVORN/statistics/valueitems/MenuBarBatteryGlyph.h"

#include <QPainter>
#include <QPainterPathStroker>
#include <algorithm>
#include <cmath>

namespace talvorn {

namespace {

constexpr double outlineOpacity = 0.42;
// The half-point inset puts the outer edge of the one-point outline on whole points, 0 to 24
// across. The inner area starts at 2, which leaves a one-point gap.
const QRectF bodyRect(0.5, 0.5, 23, 11);
const QRectF terminalRect(24.5, 4, 1.5, 4);
const QRectF innerRect(2, 2, 20, 8);
const QPointF badgeCentre(12, 6);

QColor withOpacity(QColor color, double opacity) {
    // Scales the alpha the colour already has: 0.5 becomes 0.21 at the outline's opacity.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

} // namespace

MenuBarBatteryGlyph::MenuBarBatteryGlyph(double level, std::optional<Badge> badge, QColor ink, QColor fill)
    : m_level(level)
    , m_badge(badge)
    , m_ink(ink)
    , m_fill(fill) {}

double MenuBarBatteryGlyph::levelWidth(double level) {
    // A level that isn't finite counts as empty, since clamping can't bring a NaN into range. A
    // level of 0.33 gives 6.6, rounded to 6.5; zero still gets 1.5, so a sliver stays visible.
    const double clamped = std::isfinite(level) ? std::clamp(level, 0.0, 1.0) : 0.0;
    const double halves = std::round(clamped * innerRect.width() * 2) / 2;
    return std::clamp(halves, 1.5, innerRect.width());
}

QPainterPath MenuBarBatteryGlyph::badgePath(Badge badge, QPointF centre) {
    const double cx = centre.x();
    const double cy = centre.y();
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    if (badge == Badge::bolt) {
        path.addPolygon(QPolygonF{{cx + 0.7, cy - 4.4},
                                  {cx - 3.0, cy + 0.6},
                                  {cx - 0.4, cy + 0.6},
                                  {cx - 0.9, cy + 4.4},
                                  {cx + 3.0, cy - 0.9},
                                  {cx + 0.4, cy - 0.9}});
        path.closeSubpath();
        return path;
    }
    path.addRoundedRect(QRectF(cx - 2.2, cy - 3.0, 3.4, 6.0), 1, 1);
    path.addRect(QRectF(cx + 1.2, cy - 2.2, 2.6, 1.3));
    path.addRect(QRectF(cx + 1.2, cy + 0.9, 2.6, 1.3));
    path.addRect(QRectF(cx - 4.6, cy - 0.65, 2.4, 1.3));
    // Merges the body, two prongs and cord into one shape, so the stroke that paint makes follows
    // the whole plug.
    return path.simplified();
}

void MenuBarBatteryGlyph::paint(QPainter& painter, QPointF origin) const {
    painter.save();
    painter.translate(origin);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(withOpacity(m_ink, outlineOpacity), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(bodyRect, 3.5, 3.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(m_ink, outlineOpacity));
    painter.drawRoundedRect(terminalRect, 0.75, 0.75);

    QPainterPath level;
    level.addRoundedRect(QRectF(innerRect.x(), innerRect.y(), levelWidth(m_level), innerRect.height()), 1.75,
                         1.75);
    if (!m_badge) {
        painter.fillPath(level, m_fill);
        painter.restore();
        return;
    }
    QPainterPath inner;
    inner.addRect(innerRect);
    // The bolt reaches up to 1.6, above the inner area's top at 2, so it is cut there to stay
    // clear of the outline.
    const QPainterPath clipped = badgePath(*m_badge, badgeCentre).intersected(inner);
    QPainterPathStroker stroker;
    stroker.setWidth(1.3);
    stroker.setCapStyle(Qt::FlatCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    stroker.setMiterLimit(10);
    // The stroke is centred on the edge, so half of its 1.3 width, 0.65, widens the badge on the
    // outside and forms the gap.
    const QPainterPath knockout = clipped.united(stroker.createStroke(clipped));
    painter.fillPath(level.subtracted(knockout), m_fill);
    // Over the level the badge is a hole; beyond it, the badge is drawn in ink. At half charge the
    // level ends at 12, the badge's centre, so both parts show.
    painter.fillPath(clipped.subtracted(level), m_ink);
    painter.restore();
}

} // namespace talvorn
