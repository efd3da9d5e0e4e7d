/*
 * Draws a dial cut off by a horizontal band, with a caption below it. The value becomes a needle
 * rotation and each zone a pair of circle fractions, which painting converts to Qt's degrees. The
 * size hint and painting share the band height, the spacing and the caption font, so changing one
 * of these affects both.
 */
#include "TALVORN/kit/V3Gauge.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace talvorn {

V3Gauge::V3Gauge(double value, const QString& caption, QWidget* parent)
    : QWidget(parent)
    , m_value(value)
    , m_caption(caption) {
    setAccessibleName(caption);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

double V3Gauge::needleAngle(double value) {
    // Negated because NaN > 0 is false, which sends NaN here too; 0.25 goes on to give −45.
    if (!(value > 0))
        return -90;
    return std::min(value, 1.0) * 180 - 90;
}

std::pair<double, double> V3Gauge::zoneFractions(int zone) {
    const double i = std::clamp(zone, 0, 2);
    // Each zone is a sixth of the circle less 0.005 at both ends: zone 1 runs from about 0.672 to
    // 0.828.
    return {i / 6 + 0.5 + 0.005, (i + 1) / 6 + 0.5 - 0.005};
}

QFont V3Gauge::captionFont() {
    QFont font = V3Palette::caption();
    font.setWeight(QFont::DemiBold);
    return font;
}

QSize V3Gauge::sizeHint() const {
    const QFontMetricsF metrics(captionFont());
    const qreal width = std::max(dialSide, std::ceil(metrics.horizontalAdvance(m_caption)));
    return {static_cast<int>(width),
            static_cast<int>(bandHeight + captionSpacing + std::ceil(metrics.height()))};
}

void V3Gauge::paintEvent(QPaintEvent*) {
    const platform::AppearanceState appearance = KitEnvironment::appearance(this);
    QPainter painter(this);
    const qreal left = (width() - dialSide) / 2;

    // The clip and the needle's transform must end before the caption, which lies below the band
    // in widget coordinates.
    painter.save();
    // The band is clipped without antialiasing, as a plain rectangle.
    painter.setClipRect(QRectF(left, 0, dialSide, bandHeight));
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF dial(left, dialDrop, dialSide, dialSide);
    const QColor zoneColors[] = {V3Palette::green().resolve(appearance),
                                 V3Palette::orange().resolve(appearance),
                                 V3Palette::red().resolve(appearance)};
    for (int zone = 0; zone < 3; ++zone) {
        const auto [from, to] = zoneFractions(zone);
        // Fractions run clockwise on screen from 3 o'clock; Qt's angles run counter-clockwise.
        QPainterPath arc;
        arc.arcMoveTo(dial, -from * 360);
        arc.arcTo(dial, -from * 360, -(to - from) * 360);
        QPen pen(zoneColors[zone]);
        pen.setWidthF(zoneWidth);
        // The caps reach 4 past each end, more than the gap of about 2.6, so a later zone covers
        // the edge of the one before.
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::MiterJoin);
        pen.setMiterLimit(10);
        painter.strokePath(arc, pen);
    }
    // Translating before rotating turns the needle about the dial's centre. That pivot lies at y =
    // 62, below the band's 50, and an upright needle reaches up to 32.
    painter.translate(dial.center());
    painter.rotate(needleAngle(m_value));
    painter.fillRect(QRectF(-needleWidth / 2, -needleLength, needleWidth, needleLength),
                     KitSystemColors::label().resolve(appearance));
    painter.restore();

    painter.setFont(captionFont());
    painter.setPen(KitSystemColors::label().resolve(appearance));
    painter.drawText(QRectF(0, bandHeight + captionSpacing, width(), height() - bandHeight - captionSpacing),
                     Qt::AlignHCenter | Qt::AlignTop, m_caption);
}

} // namespace talvorn
