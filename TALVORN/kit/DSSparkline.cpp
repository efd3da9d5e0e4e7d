/*
 * Maps a series of numbers to points in a box and strokes them as one line. The static points
 * function does the scaling without touching the widget; paintEvent calls it with the current size
 * on each repaint, so neither a resize nor setValues has cached geometry to refresh.
 */
#include "TALVORN/kit/DSSparkline.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "platform/appearance/Appearance.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace talvorn {

DSSparkline::DSSparkline(std::vector<double> values, const AdaptiveColor& color, QWidget* parent)
    : QWidget(parent)
    , m_values(std::move(values))
    , m_color(color) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(fixedHeight);
}

void DSSparkline::setValues(std::vector<double> values) {
    m_values = std::move(values);
    update();
}

QList<QPointF> DSSparkline::points(const QSizeF& box, const std::vector<double>& values) {
    QList<QPointF> result;
    const qreal width = box.width();
    const qreal height = box.height();
    if (!std::isfinite(width) || !std::isfinite(height) || values.size() < 2)
        return result;

    double lo = 0;
    double hi = 0;
    std::size_t finite = 0;
    for (double value : values) {
        if (!std::isfinite(value))
            continue;
        // The first finite value seeds both bounds. Starting from the initial 0 would stretch the
        // scale of a series such as 5 to 7 down to zero.
        lo = finite == 0 ? value : std::min(lo, value);
        hi = finite == 0 ? value : std::max(hi, value);
        ++finite;
    }
    if (finite < 2)
        return result;

    // Halves keep hi − lo finite for values near the ends of the double range.
    const double halfSpread = std::max(0.00005, hi / 2 - lo / 2);
    // Skipped values still count here, so the others keep their places: five values in a width of
    // 120 stand 30 apart even if one is not finite. The size check above rules out a division by
    // zero.
    const double step = width / static_cast<double>(values.size() - 1);
    const double rise = height - 2 * inset;
    for (std::size_t k = 0; k < values.size(); ++k) {
        const double value = values[k];
        if (!std::isfinite(value))
            continue;
        // For the values 2, 4, 6 in a height of 26, halfSpread is 2 and rise is 20; the 4 gives (2
        // − 1) / 2 = 0.5 and y = 26 − 3 − 10 = 13. In a flat series the fraction is 0, so the line
        // runs along the lower inset at y = 23.
        const double fraction = (value / 2 - lo / 2) / halfSpread;
        result << QPointF(static_cast<double>(k) * step, height - inset - fraction * rise);
    }
    if (result.size() < 2)
        result.clear();
    return result;
}

QSize DSSparkline::sizeHint() const {
    return {120, fixedHeight};
}

QSize DSSparkline::minimumSizeHint() const {
    // A minimum width of 0 lets a layout squeeze the line below its preferred 120.
    return {0, fixedHeight};
}

void DSSparkline::paintEvent(QPaintEvent*) {
    const QList<QPointF> line = points(QSizeF(size()));
    if (line.size() < 2)
        return;
    QPainterPath path(line.front());
    for (qsizetype i = 1; i < line.size(); ++i)
        path.lineTo(line[i]);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(m_color.resolve(KitEnvironment::appearance(this)));
    pen.setWidthF(lineWidth);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

} // namespace talvorn
