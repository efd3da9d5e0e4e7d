/*
 * Draws recent CPU, memory, network or disk history as line charts with a labelled scale on the
 * right. setHistory cuts the samples into unbroken lines and stores them with the units and time
 * range, then asks for a repaint. paintEvent derives the scale from those lines, redraws the
 * cached grid and labels only if something they depend on has changed, and draws the lines on top.
 * Network and disk have two series, CPU and memory one.
 */
#include "TALVORN/statistics/views/StatisticsHistoryChart.h"

#include "TALVORN/kit/ChartLine.h"
#include "TALVORN/kit/ChartTicks.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/statistics/views/StatisticsFormat.h"
#include "platform/appearance/Appearance.h"

#include <QPainter>
#include <algorithm>

namespace talvorn {

namespace {

constexpr int chartHeight = 120;
// Width kept free to the right of the plot for the tick labels.
constexpr int axisWidth = 64;
constexpr int desiredTicks = 3;

const AdaptiveColor& teal() {
    static const AdaptiveColor color{QColor(48, 176, 199), QColor(64, 200, 224), QColor(0, 130, 153),
                                     QColor(93, 230, 255)};
    return color;
}

const AdaptiveColor& indigo() {
    static const AdaptiveColor color{QColor(88, 86, 214), QColor(94, 92, 230), QColor(54, 52, 163),
                                     QColor(125, 122, 255)};
    return color;
}

// Finds the disk's reading in one sample, or null when the sample has no disk activity or does not
// list that disk. The pointer refers into the sample and is valid only as long as it is.
const DiskActivityMetric* diskOf(const StatisticsHistoryPoint& point, const QString& disk) {
    if (!point.diskActivity)
        return nullptr;
    for (const DiskActivityMetric& metric : point.diskActivity->devices)
        if (metric.counter.id == disk)
            return &metric;
    return nullptr;
}

std::optional<double> valueOf(const StatisticsHistoryPoint& point, StatisticsHistoryChart::Kind kind,
                              int series, const QString& disk) {
    switch (kind) {
    case StatisticsHistoryChart::Kind::disk: {
        const DiskActivityMetric* metric = diskOf(point, disk);
        if (!metric)
            return std::nullopt;
        return series == 0 ? metric->read : metric->write;
    }
    case StatisticsHistoryChart::Kind::cpu:
        return point.cpu ? std::optional<double>(*point.cpu * 100) : std::nullopt;
    case StatisticsHistoryChart::Kind::memory:
        return point.memory ? std::optional<double>(*point.memory * 100) : std::nullopt;
    case StatisticsHistoryChart::Kind::network:
        return series == 0 ? point.received : point.sent;
    }
    return std::nullopt;
}

} // namespace

StatisticsHistoryChart::StatisticsHistoryChart(Kind kind, QWidget* parent)
    : QWidget(parent)
    , m_kind(kind) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(kind == Kind::cpu       ? QStringLiteral("CPU history")
                      : kind == Kind::memory  ? QStringLiteral("Memory history")
                      : kind == Kind::network ? QStringLiteral("Network history")
                                              : QStringLiteral("Disk history"));
}

// Starts a new line wherever a value is missing or the segment changes, so no stroke bridges a gap
// in the data. Four samples with values 5, none, 7, 9 in segments 1, 1, 1, 2 give three lines of
// one point each: the missing value ends the first, the new segment the second.
QList<StatisticsHistoryChart::Line>
StatisticsHistoryChart::linesOf(const QList<StatisticsHistoryPoint>& history, Kind kind, const QString& disk) {
    QList<Line> lines;
    const int seriesCount = kind == Kind::network || kind == Kind::disk ? 2 : 1;
    for (int series = 0; series < seriesCount; ++series) {
        std::optional<quint64> segment;
        Line current{series, {}};
        for (const StatisticsHistoryPoint& point : history) {
            // Network samples count segments of their own, and a disk counts them separately for
            // reading and writing, so a break in one does not cut the others. If the disk is
            // missing from the sample, the general segment stands in, but the missing value ends
            // the line anyway.
            quint64 pointSegment = kind == Kind::network ? point.networkSegment : point.segment;
            if (kind == Kind::disk)
                if (const DiskActivityMetric* metric = diskOf(point, disk))
                    pointSegment = series == 0 ? metric->readSegment : metric->writeSegment;
            const std::optional<double> value = valueOf(point, kind, series, disk);
            // The segment starts out empty and so differs from the first sample's; nothing is
            // appended then, as the current line has no points.
            if (!value || segment != pointSegment) {
                if (!current.points.isEmpty())
                    lines.append(current);
                current.points.clear();
            }
            // Remembered even for a sample without a value, so the next one is compared with its
            // direct predecessor.
            segment = pointSegment;
            if (value)
                current.points.append({point.time, *value});
        }
        if (!current.points.isEmpty())
            lines.append(current);
    }
    return lines;
}

void StatisticsHistoryChart::setHistory(const QList<StatisticsHistoryPoint>& history, const QString& units,
                                        bool bits) {
    m_lines = linesOf(history, m_kind, m_disk);
    m_units = units;
    m_bits = bits;
    // The history must run from oldest to newest. The range covers samples without a value too, so
    // missing data at either end stays visible as empty space.
    m_from = history.isEmpty() ? QDateTime() : history.first().time;
    m_to = history.isEmpty() ? QDateTime() : history.last().time;
    update();
}

void StatisticsHistoryChart::setSummary(const QString& summary) {
    setAccessibleDescription(summary);
}

QSize StatisticsHistoryChart::sizeHint() const {
    return {320, chartHeight};
}

QSize StatisticsHistoryChart::minimumSizeHint() const {
    return {160, chartHeight};
}

// Draws the grid lines and their labels. The upper bound must be above zero, as each tick is
// divided by it. At the standard height of 120 the plot runs from 6 to 114, so a tick of 50 out of
// 100 lies at 114 - 54 = 60.
void StatisticsHistoryChart::paintBackground(QPainter& painter, const QRectF& plot, const QList<double>& ticks,
                                             double upper, const QColor& grid, const QColor& label) const {
    painter.setFont(KitFont::cached(10, QFont::Normal));
    for (const double tick : ticks) {
        const double y = plot.bottom() - plot.height() * tick / upper;
        painter.setPen(QPen(grid, 1));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(label);
        const QString text = rated() ? StatisticsFormat::dataRate(tick, m_units, m_bits)
                                                     : QString::number(int(tick)) + QLatin1Char('%');
        painter.drawText(QRectF(plot.right() + 6, y - 8, axisWidth - 6, 16), Qt::AlignLeft | Qt::AlignVCenter,
                         text);
    }
}

void StatisticsHistoryChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const platform::AppearanceState appearance = KitEnvironment::appearance(this);
    const QColor grid = KitSystemColors::separator().resolve(appearance);
    const QColor secondary = KitSystemColors::secondaryLabel().resolve(appearance);
    const QRectF plot(0, 6, width() - axisWidth, height() - 12);

    // Percentages keep a fixed scale of 0 to 100. Rates scale to the largest value in any line,
    // and 1024 stands in when there is none, which keeps the divisor above zero.
    double upper = 100;
    if (rated()) {
        upper = 0;
        for (const Line& line : m_lines)
            for (const auto& point : line.points)
                upper = std::max(upper, point.second);
        upper = upper > 0 ? upper : 1024;
    }
    QList<double> ticks =
        rated() ? ChartTicks::values(0, upper, desiredTicks) : QList<double>{0, 50, 100};
    // The scale ends at a tick, so the largest value never stands above the top line.
    if (ticks.size() >= 2 && ticks.last() < upper) {
        // Ticks of 0, 100 and 200 with a peak of 250 gain 300, which then becomes the upper bound.
        // The test on the step prevents an endless loop if two ticks were equal.
        const double step = ticks[1] - ticks[0];
        while (step > 0 && ticks.last() < upper)
            ticks.append(ticks.last() + step);
    }
    if (!ticks.isEmpty())
        upper = std::max(upper, ticks.last());
    const qreal ratio = devicePixelRatioF();
    // Holds what the background is drawn from. Anything new that paintBackground depends on must
    // be added here, or an outdated picture stays on screen. Units and bits count only for rates,
    // so changing them does not redraw a percentage chart.
    const BackgroundKey key{size(),
                            ratio,
                            grid.rgba(),
                            secondary.rgba(),
                            KitFont::cached(10, QFont::Normal),
                            ticks,
                            upper,
                            rated() ? m_units : QString(),
                            rated() && m_bits};
    if (m_background.isNull() || !(key == m_backgroundKey)) {
        // The pixmap is sized in device pixels: 320 by 120 at a ratio of 2 becomes 640 by 240.
        // Setting the ratio before the painter is opened lets it draw in the widget's own
        // coordinates.
        m_background = QPixmap((QSizeF(size()) * ratio).toSize());
        m_background.setDevicePixelRatio(ratio);
        m_background.fill(Qt::transparent);
        QPainter background(&m_background);
        background.setRenderHint(QPainter::Antialiasing);
        paintBackground(background, plot, ticks, upper, grid, secondary);
        m_backgroundKey = key;
    }
    painter.drawPixmap(0, 0, m_background);
    bool any = false;
    for (const Line& line : m_lines)
        any = any || !line.points.isEmpty();
    if (!any || !m_from.isValid()) {
        painter.setPen(secondary);
        painter.setFont(KitFont::make(12, QFont::Normal));
        painter.drawText(plot, Qt::AlignCenter, QStringLiteral("No recent history"));
        return;
    }
    // At least one millisecond, so a history with a single moment does not divide by zero; its
    // point lands at the left edge.
    const double span = std::max<qint64>(1, m_from.msecsTo(m_to));
    // Maps a sample to the plot by its share of the time span and of the scale. Clamping keeps
    // values outside the scale, such as a percentage above 100, on the plot's edge.
    const auto place = [&](const QPair<QDateTime, double>& point) {
        return QPointF(plot.left() + plot.width() * double(m_from.msecsTo(point.first)) / span,
                       plot.bottom() - plot.height() * std::clamp(point.second / upper, 0.0, 1.0));
    };
    for (const Line& line : m_lines) {
        QPen pen(line.series == 0 ? teal().resolve(appearance) : indigo().resolve(appearance), 2);
        // The dashes tell the second series apart without relying on colour.
        if (line.series == 1)
            pen.setStyle(Qt::DashLine);
        painter.setPen(pen);
        // A polyline needs two points to show a stroke, so a lone sample is drawn as a small
        // filled dot. The brush is cleared again afterwards.
        if (line.points.size() == 1) {
            painter.setBrush(pen.color());
            painter.drawEllipse(place(line.points.first()), 2, 2);
            painter.setBrush(Qt::NoBrush);
            continue;
        }
        QList<QPointF> placed;
        placed.reserve(line.points.size());
        for (const auto& point : line.points)
            placed.append(place(point));
        // Drops points whose absence would not be seen at this pixel ratio, which leaves fewer
        // segments to stroke. It works on placed points, because the tolerance concerns distances
        // on screen.
        const QList<QPointF> drawn = ChartLine::simplified(placed, ChartLine::unseenTolerance(ratio));
        painter.drawPolyline(drawn.constData(), int(drawn.size()));
    }
}

} // namespace talvorn
