/*
 * Draws a horizontal bar split into coloured segments and describes the same split in words. The
 * static helpers hold the arithmetic and keep no state: segmentRects() lays out what
 * segmentWidth() measures, and the widths and the spoken percentages both divide by
 * effectiveTotal(), so they follow one scale. The constructor and setParts() store the parts and
 * total and renew the accessible name; paintEvent() works the rectangles out afresh from that
 * stored state.
 */
#include "TALVORN/kit/V3StackedBar.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitShapes.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"

#include <QPainter>
#include <cmath>

namespace talvorn {

V3StackedBar::V3StackedBar(QList<Part> parts, double total, QWidget* parent)
    : QWidget(parent)
    , m_parts(std::move(parts))
    , m_total(total) {
    setAccessibleName(accessibilityLabel(m_parts, m_total));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(barHeight);
}

void V3StackedBar::setParts(QList<Part> parts, double total) {
    if (parts == m_parts && total == m_total)
        return;
    m_parts = std::move(parts);
    m_total = total;
    setAccessibleName(accessibilityLabel(m_parts, m_total));
    update();
}

double V3StackedBar::effectiveTotal(double total) {
    return total >= 1 ? total : 1;
}

qreal V3StackedBar::segmentWidth(qreal barWidth, double value, double total) {
    if (!std::isfinite(barWidth) || barWidth <= 0 || !std::isfinite(value))
        return 0;
    const double share = value / effectiveTotal(total);
    if (!std::isfinite(share))
        return 0;
    // The gap is taken out of the segment's own share: 30 of 100 in a bar 200 wide gives 200 × 0.3
    // − 2 = 58. The clamp turns a negative share, or one narrower than the gap, into 0.
    return std::clamp(barWidth * share - segmentSpacing, 0.0, barWidth);
}

QList<QRectF> V3StackedBar::segmentRects(qreal barWidth, const QList<Part>& parts, double total) {
    QList<QRectF> rects;
    qreal x = 0;
    for (const Part& part : parts) {
        const qreal width = segmentWidth(barWidth, part.value, total);
        rects << QRectF(x, 0, width, barHeight);
        x += width + segmentSpacing;
    }
    return rects;
}

QString V3StackedBar::accessibilityLabel(const QList<Part>& parts, double total) {
    QStringList shares;
    for (const Part& part : parts) {
        const double percent = part.value / effectiveTotal(total) * 100;
        // Adding 0.0 turns a negative zero into a plain one: a share of −0.3 percent rounds to −0
        // and would otherwise be read with a minus sign.
        if (std::isfinite(percent))
            shares << part.label + QLatin1Char(' ') + QString::number(std::round(percent) + 0.0, 'f', 0) +
                          QStringLiteral(" percent");
        else
            shares << part.label + QStringLiteral(" percent unknown");
    }
    return shares.join(QStringLiteral(", "));
}

QSize V3StackedBar::sizeHint() const {
    return {160, barHeight};
}

QSize V3StackedBar::minimumSizeHint() const {
    return {0, barHeight};
}

void V3StackedBar::paintEvent(QPaintEvent*) {
    const platform::AppearanceState appearance = KitEnvironment::appearance(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bar(0, 0, width(), barHeight);
    const QPainterPath track = KitShapes::continuousRoundedRect(bar, trackRadius);
    painter.fillPath(track, V3Palette::track().resolve(appearance));
    // Set after the track is filled, the clip trims the segments to the track's rounded ends and
    // cuts off what runs past them.
    painter.setClipPath(track);
    const QList<QRectF> rects = segmentRects(bar.width(), m_parts, m_total);
    for (qsizetype i = 0; i < rects.size(); ++i) {
        if (rects[i].width() <= 0 || rects[i].left() >= bar.right())
            continue;
        painter.fillPath(KitShapes::continuousRoundedRect(rects[i], segmentRadius),
                         m_parts[i].color.resolve(appearance));
    }
}

} // namespace talvorn
