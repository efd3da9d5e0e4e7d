/*
 * Draws dated samples as a line over a gradient fill, with optional axes and a bubble for the
 * sample nearest the pointer. timeRange(), yDomain() and plotRect() derive the scales from the
 * current values and size; frame() bundles them, and position() uses that bundle to turn a sample
 * into a point. The pointer is remembered as a time, not a pixel, and is matched to a sample again
 * whenever the hover is drawn. paintEvent draws axes, marks and hover in that order, so the bubble
 * lies on top.
 */
#include "TALVORN/kit/V3AreaChart.h"

#include "TALVORN/kit/ChartTicks.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitShadowPainter.h"
#include "TALVORN/kit/KitShapes.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"

#include <QFontMetricsF>
#include <QHash>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStaticText>
#include <cmath>
#include <limits>

namespace talvorn {

namespace {

constexpr qreal lineWidth = 2;
constexpr qreal pointArea = 45;
constexpr qreal bubbleGap = 6;
constexpr qreal bubblePaddingX = 7;
constexpr qreal bubblePaddingY = 4;
constexpr qreal bubbleRadius = 7;
constexpr qreal labelGap = 4;
// Marks far beyond the scale are drawn at most this far outside the plot; the plot clips them anyway.
constexpr qreal overshoot = 4096;

const QFont& axisFont() {
    return KitFont::cached(9.5, QFont::Normal);
}

// An axis label as laid out once: a chart that moves every second draws the same few labels again and
// again, and shaping them anew each time was a good part of its cost.
void drawAxisText(QPainter& painter, const QPointF& baseline, const QString& text) {
    // One cache serves all charts and has no lock, so the function relies on painting in a single
    // thread. The key joins font and text, because the same label in another font has another
    // layout.
    static QHash<QString, QStaticText> laidOut;
    const QFont& font = painter.font();
    const QString key = font.key() + QLatin1Char('\x1f') + text;
    auto found = laidOut.find(key);
    if (found == laidOut.end()) {
        // The labels are times and percentages: a few hundred cover hours of a moving chart.
        if (laidOut.size() >= 512)
            laidOut.clear();
        QStaticText prepared(text);
        prepared.setTextFormat(Qt::PlainText);
        prepared.setPerformanceHint(QStaticText::AggressiveCaching);
        prepared.prepare(QTransform(), font);
        found = laidOut.insert(key, prepared);
    }
    // drawStaticText() places the top left corner of the text, while callers pass a baseline,
    // hence the ascent is taken off.
    painter.drawStaticText(QPointF(baseline.x(), baseline.y() - QFontMetricsF(font).ascent()), *found);
}

// An axis label's width, measured once for the same reason.
qreal axisTextWidth(const QFont& font, const QString& text) {
    static QHash<QString, qreal> measured;
    const QString key = font.key() + QLatin1Char('\x1f') + text;
    if (const auto found = measured.constFind(key); found != measured.cend())
        return *found;
    // Clearing before the insert keeps the table at 512 entries at most. The width is returned by
    // value, so a later clearing cannot affect it.
    if (measured.size() >= 512)
        measured.clear();
    return *measured.insert(key, QFontMetricsF(font).horizontalAdvance(text));
}

const QFont& bubbleValueFont() {
    return KitFont::cached(11, QFont::Bold);
}

const QFont& bubbleTimeFont() {
    return KitFont::cached(9, QFont::Normal);
}

// Both parts are needed to place a sample. timeRange() asks only for a valid date, so a sample
// with a value that is not finite still widens the time axis.
bool usable(const V3AreaChart::Sample& sample) {
    return sample.date.isValid() && std::isfinite(sample.value);
}

// Derives the radius of the dot from its area: the square root of 45 / pi is about 3.8.
qreal pointRadius() {
    return std::sqrt(pointArea / M_PI);
}

QString shortTime(const QDateTime& date) {
    return QLocale().toString(date.time(), QLocale::ShortFormat);
}

} // namespace

V3AreaChart::V3AreaChart(QList<Sample> values, const AdaptiveColor& tint, std::optional<double> maximum,
                         qreal height, const QString& label, const QString& unit, Format format, bool axes,
                         std::optional<double> minimum, QWidget* parent)
    : QWidget(parent)
    , m_values(std::move(values))
    , m_tint(tint)
    , m_maximum(maximum)
    , m_height(std::isfinite(height) && height > 0 ? std::min<qreal>(height, QWIDGETSIZE_MAX) : 0)
    , m_label(label)
    , m_unit(unit)
    , m_format(std::move(format))
    , m_axes(axes)
    , m_minimum(minimum) {
    // The name is built from m_label, so it has to come after the initialisers.
    setAccessibleName(accessibilityLabel());
    // Without tracking, move events would arrive only while a mouse button is held, and hovering
    // would show nothing.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(static_cast<int>(std::lround(m_height)));
}

void V3AreaChart::setValues(QList<Sample> values) {
    // Views refresh for the snapshot and again for the history of one reading: the second is often
    // the same series.
    if (values == m_values)
        return;
    // The hovered time is kept. The next paint looks up its nearest sample in the new series, so
    // an open bubble follows the data while the pointer rests.
    m_values = std::move(values);
    update();
}

QString V3AreaChart::accessibilityLabel() const {
    return m_label + QStringLiteral(" over time");
}

// Chooses the value scale. A finite maximum is used as given; otherwise the highest finite value
// gets 10 % of headroom, so a peak of 50 with no minimum gives 0 to 55. Without any finite value
// the upper end starts from 1.1. A minimum that is missing or not finite counts as 0.
V3AreaChart::Domain V3AreaChart::yDomain(const QList<Sample>& values, std::optional<double> maximum,
                                         std::optional<double> minimum) {
    constexpr double largest = std::numeric_limits<double>::max();
    const double lower = minimum && std::isfinite(*minimum) ? *minimum : 0;
    double candidate = 1.1;
    if (maximum && std::isfinite(*maximum)) {
        candidate = *maximum;
    } else {
        std::optional<double> peak;
        for (const Sample& sample : values) {
            if (std::isfinite(sample.value))
                peak = peak ? std::max(*peak, sample.value) : sample.value;
        }
        // Near the end of the double range the extra 10 % would overflow to infinity, so the
        // product is clamped to finite numbers.
        if (peak)
            candidate = std::clamp(*peak * 1.1, -largest, largest);
    }
    // The upper end is lifted above the lower one, since yFor() divides by their difference: a
    // series of zeros gives 0 to 0.0001, and a maximum of 5 with a minimum of 10 gives 10 to
    // 10.0001.
    const double floor = std::min(lower + 0.0001, largest);
    return {lower, std::max(candidate, floor)};
}

QString V3AreaChart::display(double value, bool axis) const {
    return display(value, axis, m_unit, m_format);
}

// A caller's format replaces everything here, including unit and locale. Otherwise values below 10
// in size get one decimal and others none: 12.6 reads 13 and 7.26 reads 7.3, with the locale's own
// decimal separator. On an axis whole numbers stay bare, so 3 reads 3 there but 3.0 in the bubble.
QString V3AreaChart::display(double value, bool axis, const QString& unit, const Format& format,
                             const QLocale& locale) {
    if (format)
        return format(value);
    int digits = 0;
    if (!std::isnan(value) && std::abs(value) < 10 && (!axis || value != std::trunc(value)))
        digits = 1;
    return locale.toString(value, 'f', digits) + unit;
}

// Scans the whole list, so the samples need not be sorted, and on a tie the earlier index wins. A
// sample whose value is not finite can be the nearest; position() then returns nothing and no
// bubble appears.
std::optional<qsizetype> V3AreaChart::nearestSample(const QList<Sample>& values, const QDateTime& at) {
    if (!at.isValid())
        return std::nullopt;
    std::optional<qsizetype> best;
    qint64 bestDistance = 0;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (!values[i].date.isValid())
            continue;
        const qint64 distance = std::abs(at.msecsTo(values[i].date));
        if (!best || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

std::optional<V3AreaChart::Sample> V3AreaChart::hoveredPoint() const {
    if (!m_hovered)
        return std::nullopt;
    const std::optional<qsizetype> index = nearestSample(m_values, *m_hovered);
    if (!index)
        return std::nullopt;
    return m_values[*index];
}

// Finds the earliest and latest valid dates by comparing them all, whatever their order. With no
// valid date there is no range, and position() and timeAt() return nothing.
std::optional<V3AreaChart::TimeRange> V3AreaChart::timeRange() const {
    std::optional<TimeRange> range;
    for (const Sample& sample : m_values) {
        if (!sample.date.isValid())
            continue;
        if (!range)
            range = TimeRange{sample.date, sample.date};
        range->first = std::min(range->first, sample.date);
        range->last = std::max(range->last, sample.date);
    }
    return range;
}

// Measures the labels that paintAxes() will draw, with the same ticks and font. It must not use
// plotRect(), which calls it to learn how much room to leave on the right.
qreal V3AreaChart::valueLabelWidth() const {
    if (!m_axes)
        return 0;
    const Domain domain = yDomain();
    qreal widest = 0;
    for (double tick : ChartTicks::values(domain.lower, domain.upper, valueTickCount))
        widest = std::max(widest, axisTextWidth(axisFont(), display(tick, true)));
    return std::ceil(widest);
}

QRectF V3AreaChart::plotRect() const {
    // Half the line width stays free at the top, and at the bottom without axes, so that a line
    // along the edge of the plot keeps its full thickness.
    const qreal top = lineWidth / 2;
    qreal right = 0;
    qreal bottom = lineWidth / 2;
    if (m_axes) {
        right = valueLabelWidth() + labelGap;
        bottom = std::ceil(QFontMetricsF(axisFont()).height()) + labelGap;
    }
    const QRectF plot = QRectF(rect()).adjusted(0, top, -right, -bottom);
    // A widget too small for its labels would give a negative size; an empty rectangle takes its
    // place, which timeAt() and updateHover() test for.
    return plot.isValid() ? plot : QRectF(plot.topLeft(), QSizeF(0, 0));
}

// The inverse of the x part of position(): with a plot 200 wide and a range of ten minutes, an x
// 50 from its left edge gives the first date plus 150000 ms. Over the label column the result lies
// after the last date, and nearestSample() then settles on the latest sample.
std::optional<QDateTime> V3AreaChart::timeAt(qreal x) const {
    const std::optional<TimeRange> range = timeRange();
    const QRectF plot = plotRect();
    if (!range || !std::isfinite(x))
        return std::nullopt;
    const qint64 span = range->first.msecsTo(range->last);
    if (span == 0 || plot.width() <= 0)
        return range->first;
    const double fraction = (x - plot.left()) / plot.width();
    return range->first.addMSecs(static_cast<qint64>(std::llround(fraction * static_cast<double>(span))));
}

qreal V3AreaChart::yFor(double value, const Domain& domain, const QRectF& plot) const {
    // Halves keep the arithmetic finite near the ends of the double range.
    const double fraction = (value / 2 - domain.lower / 2) / (domain.upper / 2 - domain.lower / 2);
    // Widget y grows downwards, so the fraction is taken off the bottom: 55 in a domain of 0 to
    // 110 lands halfway up the plot.
    const double y = plot.bottom() - fraction * plot.height();
    return std::clamp(y, plot.top() - overshoot, plot.bottom() + overshoot);
}

V3AreaChart::Frame V3AreaChart::frame() const {
    return {timeRange(), plotRect(), yDomain()};
}

std::optional<QPointF> V3AreaChart::position(const Sample& sample) const {
    return position(sample, frame());
}

// Maps time to x and value to y on the given frame. Drawing code also passes made-up samples for
// axis ticks and uses only their x, so the value there just has to be finite.
std::optional<QPointF> V3AreaChart::position(const Sample& sample, const Frame& frame) const {
    const std::optional<TimeRange>& range = frame.range;
    if (!range || !usable(sample))
        return std::nullopt;
    const QRectF& plot = frame.plot;
    const qint64 span = range->first.msecsTo(range->last);
    // When all valid dates are equal there is no span to divide by, and the point goes to the
    // middle of the plot.
    qreal x = plot.center().x();
    if (span != 0) {
        const double fraction =
            static_cast<double>(range->first.msecsTo(sample.date)) / static_cast<double>(span);
        x = std::clamp(plot.left() + fraction * plot.width(), plot.left() - overshoot,
                       plot.right() + overshoot);
    }
    return QPointF(x, yFor(sample.value, frame.domain, plot));
}

// An empty pointer means it has left the chart, which costs a repaint only if something was
// hovered. Any other position is turned into a time by its x alone, so the height of the pointer
// does not matter.
void V3AreaChart::updateHover(std::optional<QPointF> pointer) {
    if (!pointer) {
        if (m_hovered) {
            m_hovered.reset();
            update();
        }
        return;
    }
    const QRectF plot = plotRect();
    if (plot.width() <= 0 || plot.height() <= 0)
        return;
    m_hovered = timeAt(pointer->x());
    update();
}

QStringList V3AreaChart::bubbleTexts() const {
    const std::optional<Sample> sample = hoveredPoint();
    if (!sample)
        return {};
    // The order is fixed: bubbleRect() and paintHover() take the value as text 0 and the time as
    // text 1.
    return {display(sample->value, false), shortTime(sample->date)};
}

std::optional<QRectF> V3AreaChart::bubbleRect() const {
    const std::optional<Sample> sample = hoveredPoint();
    if (!sample)
        return std::nullopt;
    const std::optional<QPointF> point = position(*sample);
    if (!point)
        return std::nullopt;
    const QStringList texts = bubbleTexts();
    const QFontMetricsF valueMetrics(bubbleValueFont());
    const QFontMetricsF timeMetrics(bubbleTimeFont());
    const qreal width =
        std::max(valueMetrics.horizontalAdvance(texts[0]), timeMetrics.horizontalAdvance(texts[1])) +
        2 * bubblePaddingX;
    const qreal height = valueMetrics.height() + 1 + timeMetrics.height() + 2 * bubblePaddingY;
    qreal x = point->x() - width / 2;
    // Keeps the bubble within the sides of the widget: at a width of 300, a bubble of 60 over a
    // point at 290 moves from 260 to 240. One wider than the widget starts at 0.
    x = std::max<qreal>(0, std::min(x, width > this->width() ? 0 : this->width() - width));
    const qreal y = point->y() - pointRadius() - bubbleGap - height;
    return QRectF(x, y, width, height);
}

QSize V3AreaChart::sizeHint() const {
    return {240, static_cast<int>(std::lround(m_height))};
}

QSize V3AreaChart::minimumSizeHint() const {
    // A minimum width of 0 lets layouts squeeze the chart, while its height stays fixed.
    return {0, static_cast<int>(std::lround(m_height))};
}

void V3AreaChart::mouseMoveEvent(QMouseEvent* event) {
    updateHover(event->position());
}

void V3AreaChart::leaveEvent(QEvent*) {
    updateHover(std::nullopt);
}

void V3AreaChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Axes and marks share one frame, so grid and line use the same scales, and the samples are
    // not scanned and the labels not measured again for each point.
    const Frame placing = frame();
    paintAxes(painter, placing);
    paintMarks(painter, placing);
    paintHover(painter, placing.plot);
}

void V3AreaChart::paintAxes(QPainter& painter, const Frame& frame) {
    const QRectF& plot = frame.plot;
    const Domain& domain = frame.domain;
    const platform::AppearanceState appearance = KitEnvironment::appearance(this);
    const QColor labelColor = KitSystemColors::secondaryLabel().resolve(appearance);
    const QFontMetricsF metrics(axisFont());
    // drawAxisText() lays out and caches its text in the painter's current font, so the font has
    // to be set before the first label.
    painter.setFont(axisFont());

    // Grid lines are whole pixels filled without antialiasing: an antialiased stroke of each line was
    // most of what the chart cost to draw every second, for a softer line.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QColor valueGrid = V3Palette::separator().withOpacity(0.5).resolve(appearance);
    for (double tick : ChartTicks::values(domain.lower, domain.upper, valueTickCount)) {
        const qreal y = yFor(tick, domain, plot);
        painter.fillRect(QRectF(std::round(plot.left()), std::floor(y), std::round(plot.width()), 1), valueGrid);
        if (m_axes) {
            painter.setPen(labelColor);
            // Half an ascent below the line roughly centres the digits on it. Near the top the
            // baseline is held lower: with y 1 and an ascent of 9, 4.5 becomes 9, so the text is
            // not cut.
            const qreal baseline =
                std::clamp(y + metrics.ascent() / 2 - 1, metrics.ascent(), qreal(height()));
            drawAxisText(painter, QPointF(plot.right() + labelGap, baseline), display(tick, true));
        }
    }

    const std::optional<TimeRange>& range = frame.range;
    // Without axes the horizontal grid lines remain, but there are no vertical ones and no labels.
    // Both exits restore the painter, which turns antialiasing back on for the marks.
    if (!m_axes || !range) {
        painter.restore();
        return;
    }
    const QColor timeGrid = V3Palette::separator().withOpacity(0.25).resolve(appearance);
    for (const QDateTime& tick : ChartTicks::times(range->first, range->last, timeTickCount)) {
        if (const std::optional<QPointF> at = position(Sample{tick, domain.lower}, frame))
            painter.fillRect(QRectF(std::floor(at->x()), std::round(plot.top()), 1, std::round(plot.height())), timeGrid);
    }
    painter.setPen(labelColor);
    for (const TimeLabel& label : timeLabels(frame))
        drawAxisText(painter, QPointF(label.rect.left(), label.rect.top() + metrics.ascent()), label.text);
    painter.restore();
}

QList<V3AreaChart::TimeLabel> V3AreaChart::timeLabels() const {
    return timeLabels(frame());
}

QList<V3AreaChart::TimeLabel> V3AreaChart::timeLabels(const Frame& frame) const {
    QList<TimeLabel> labels;
    const std::optional<TimeRange>& range = frame.range;
    if (!m_axes || !range)
        return labels;
    const QRectF& plot = frame.plot;
    const QFontMetricsF metrics(axisFont());
    // Room between two labels, so that neighbours never read as one.
    const qreal spacing = axisTextWidth(axisFont(), QStringLiteral(" ")) * 2;
    for (const QDateTime& tick : ChartTicks::times(range->first, range->last, timeTickCount)) {
        const std::optional<QPointF> at = position(Sample{tick, 0}, frame);
        if (!at)
            continue;
        const QString text = shortTime(tick);
        const qreal textWidth = axisTextWidth(axisFont(), text);
        // The limit is the widget and not the plot, so a label near the right end may reach under
        // the column of value labels.
        const qreal x = std::clamp(at->x() - textWidth / 2, 0.0, std::max(0.0, width() - textWidth));
        const QRectF rect(x, plot.bottom() + labelGap, textWidth, metrics.height());
        // The earlier label wins when two would touch or read the same, as two ticks within one
        // minute can. The grid line of a dropped label is still drawn.
        if (!labels.isEmpty() && (labels.last().text == text || rect.left() < labels.last().rect.right() + spacing))
            continue;
        labels.append({text, rect});
    }
    return labels;
}

void V3AreaChart::paintMarks(QPainter& painter, const Frame& frame) {
    const QRectF& plot = frame.plot;
    const Domain& domain = frame.domain;
    const platform::AppearanceState appearance = KitEnvironment::appearance(this);
    const QColor tint = m_tint.resolve(appearance);
    // The fill starts from zero, or from the nearest plot edge when zero is off the scale: with a
    // minimum of 20 it starts at the bottom. Negative values are filled up to the zero line.
    const qreal base = std::clamp(yFor(0, domain, plot), plot.top(), plot.bottom());

    // Samples that cannot be placed break the series into runs, each drawn on its own.
    QList<QList<QPointF>> runs(1);
    // Points are joined in list order without sorting, so the line runs from left to right only if
    // the samples come in order of time. Several unplaceable samples in a row make a single break.
    for (const Sample& sample : m_values) {
        const std::optional<QPointF> point = position(sample, frame);
        if (point)
            runs.back() << *point;
        else if (!runs.back().isEmpty())
            runs.append(QList<QPointF>());
    }

    painter.save();
    // Cuts off what position() places outside the plot. The extra line width above leaves room for
    // the stroke of a peak at the very top.
    painter.setClipRect(plot.adjusted(0, -lineWidth, 0, 0));
    // The gradient spans the plot and not each run, so equal heights have equal colour across a
    // break.
    QLinearGradient gradient(plot.topLeft(), plot.bottomLeft());
    QColor top = tint;
    // Scales the tint's own alpha instead of replacing it: a tint at 0.5 starts the fill at 0.175.
    top.setAlphaF(tint.alphaF() * 0.35f);
    QColor bottom = tint;
    bottom.setAlphaF(tint.alphaF() * 0.03f);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    QPen line(tint);
    line.setWidthF(lineWidth);
    line.setCapStyle(Qt::FlatCap);
    line.setJoinStyle(Qt::MiterJoin);
    line.setMiterLimit(10);
    for (const QList<QPointF>& run : runs) {
        // A lone point has neither line nor area, so it shows only as the dot while hovered.
        if (run.size() < 2)
            continue;
        // The area drops to the base at both ends, while the stroke follows only the points, so
        // the sides of the fill get no line.
        QPainterPath area(QPointF(run.front().x(), base));
        QPainterPath stroke(run.front());
        for (const QPointF& point : run) {
            area.lineTo(point);
            stroke.lineTo(point);
        }
        area.lineTo(QPointF(run.back().x(), base));
        area.closeSubpath();
        painter.fillPath(area, gradient);
        painter.strokePath(stroke, line);
    }
    painter.restore();
}

void V3AreaChart::paintHover(QPainter& painter, const QRectF& plot) {
    const std::optional<Sample> sample = hoveredPoint();
    if (!sample)
        return;
    const std::optional<QPointF> point = position(*sample);
    const std::optional<QRectF> bubble = bubbleRect();
    if (!point || !bubble)
        return;
    const platform::AppearanceState appearance = KitEnvironment::appearance(this);

    QPen rule(KitSystemColors::secondaryLabel().withOpacity(0.35).resolve(appearance));
    rule.setWidthF(1);
    // Dash lengths count in pen widths, so 3 and 3 mean three points only while the width is 1.
    rule.setDashPattern({3, 3});
    rule.setCapStyle(Qt::FlatCap);
    painter.setPen(rule);
    painter.drawLine(QPointF(point->x(), plot.top()), QPointF(point->x(), plot.bottom()));

    painter.setPen(Qt::NoPen);
    painter.setBrush(m_tint.resolve(appearance));
    const qreal radius = pointRadius();
    painter.drawEllipse(*point, radius, radius);

    QColor shadow(0, 0, 0);
    shadow.setAlphaF(0.15f);
    // The shadow goes first, one point lower, so that the bubble's body covers all but its rim.
    KitShadowPainter::paint(painter, bubble->translated(0, 1).toAlignedRect(), bubbleRadius, 3, shadow);
    painter.fillPath(KitShapes::continuousRoundedRect(*bubble, bubbleRadius),
                     V3Palette::surface().resolve(appearance));

    const QStringList texts = bubbleTexts();
    const QFontMetricsF valueMetrics(bubbleValueFont());
    const QFontMetricsF timeMetrics(bubbleTimeFont());
    const qreal centre = bubble->center().x();
    // These steps repeat the sum in bubbleRect(): padding, value line, a gap of 1, time line,
    // padding. A change to one needs the same change in the other, or the texts leave their box.
    qreal y = bubble->top() + bubblePaddingY;
    painter.setFont(bubbleValueFont());
    painter.setPen(KitSystemColors::label().resolve(appearance));
    painter.drawText(
        QPointF(centre - valueMetrics.horizontalAdvance(texts[0]) / 2, y + valueMetrics.ascent()), texts[0]);
    y += valueMetrics.height() + 1;
    painter.setFont(bubbleTimeFont());
    painter.setPen(KitSystemColors::secondaryLabel().resolve(appearance));
    painter.drawText(QPointF(centre - timeMetrics.horizontalAdvance(texts[1]) / 2, y + timeMetrics.ascent()),
                     texts[1]);
}

} // namespace talvorn
