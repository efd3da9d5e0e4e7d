/*
 * Draws one graphics processor's utilization or one sensor's readings as a line over time, with
 * the value scale on the right. setHistory() turns history points into dated values through
 * pointsOf(), which gives each a segment number; paintEvent() then joins values of equal segment
 * and leaves gaps between the others. range() supplies the value limits, which painting may widen
 * to whole ticks. Values are converted to Fahrenheit when the points are built, so range and
 * drawing work on shown units.
 */
#include "TALVORN/statistics/views/HardwareHistoryChart.h"

#include "TALVORN/kit/ChartLine.h"
#include "TALVORN/kit/ChartTicks.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "platform/appearance/Appearance.h"

#include <QLocale>
#include <QPainter>

namespace talvorn {

namespace {

// Width kept free at the right for the tick labels; the plot gets the rest, 272 of a 320 wide
// widget.
constexpr int axisWidth = 48;

} // namespace

HardwareHistoryChart::HardwareHistoryChart(QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QList<HardwareHistoryChart::Point> HardwareHistoryChart::pointsOf(const QList<StatisticsHistoryPoint>& history,
                                                                  const Source& source, bool fahrenheit) {
    QList<Point> points;
    std::optional<QDateTime> previous;
    // Only equality of segment numbers matters. Several missing points in a row raise it several
    // times, so numbers can be skipped.
    int segment = 0;
    for (const StatisticsHistoryPoint& point : history) {
        std::optional<std::pair<QDateTime, double>> found;
        if (point.hardware) {
            if (const auto* sensor = std::get_if<Sensor>(&source)) {
                for (const platform::SensorReading& reading : point.hardware->sensors.values)
                    if (reading.id == sensor->id && reading.unit == sensor->unit) {
                        // Only Celsius readings are converted, 40 becoming 104; other units pass
                        // unchanged whatever the flag says.
                        const bool convert = fahrenheit && reading.unit == platform::SensorUnit::celsius;
                        found = std::pair{reading.capturedAt, convert ? reading.value * 9 / 5 + 32 : reading.value};
                        break;
                    }
            } else {
                const quint64 id = std::get<GPU>(source).id;
                for (const platform::GPUReading& device : point.hardware->gpu.devices)
                    if (device.id == id) {
                        // A processor that is listed without a utilization counts as a missing
                        // reading and breaks the line like an absent one.
                        if (device.utilization)
                            found = std::pair{point.hardware->gpu.capturedAt, *device.utilization};
                        break;
                    }
            }
        }
        if (!found) {
            ++segment;
            // Forgetting the previous time lets the next reading in even if it has the same
            // capture time as the one before the gap.
            previous.reset();
            continue;
        }
        // An equal capture time means the same reading carried by another history point. Captures
        // at 0, 0, 5 and 25 seconds give three points: 0 and 5 in one segment, 25 in the next.
        if (previous && found->first == *previous)
            continue;
        // The limit itself still joins: 15000 ms apart stays one line, 15001 ms starts another.
        if (previous && (found->first < *previous || previous->msecsTo(found->first) > longestJoinSeconds * 1000))
            ++segment;
        points.append({point.id, found->first, found->second, segment});
        previous = found->first;
    }
    return points;
}

void HardwareHistoryChart::setHistory(const QList<StatisticsHistoryPoint>& history, const Source& source,
                                      bool fahrenheit) {
    m_source = source;
    m_fahrenheit = fahrenheit;
    m_points = pointsOf(history, source, fahrenheit);
    const bool gpu = std::holds_alternative<GPU>(source);
    setAccessibleName(gpu ? QStringLiteral("GPU utilization history") : QStringLiteral("Temperature history"));
    // The last point is the last in history order and is already in the shown unit.
    const QString latest = m_points.isEmpty() ? QStringLiteral("Unavailable") : QLocale().toString(m_points.last().value);
    const QString words = gpu          ? QStringLiteral("percent")
                          : fahrenheit ? QStringLiteral("degrees Fahrenheit")
                                       : QStringLiteral("degrees Celsius");
    setAccessibleDescription(QString::number(m_points.size()) + QStringLiteral(" readings. Latest: ") + latest +
                             QLatin1Char(' ') + words);
    update();
}

std::pair<double, double> HardwareHistoryChart::range() const {
    if (std::holds_alternative<GPU>(m_source))
        return {0, 100};
    // A sensor's range starts from 0 to 1 and only grows, so zero stays in view: readings of 40
    // and 55 give 0 to 55, and -5 and 30 give -5 to 30.
    double lower = 0;
    double upper = 1;
    for (const Point& point : m_points) {
        lower = std::min(lower, point.value);
        upper = std::max(upper, point.value);
    }
    return {lower, upper};
}

void HardwareHistoryChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const platform::AppearanceState appearance = KitEnvironment::appearance(this);
    const QColor grid = KitSystemColors::separator().resolve(appearance);
    const QColor secondary = KitSystemColors::secondaryLabel().resolve(appearance);
    // The margin of 6 above and below leaves room for the labels, which are centred on their grid
    // lines.
    const QRectF plot(0, 6, width() - axisWidth, height() - 12);
    auto [lower, upper] = range();
    QList<double> ticks = ChartTicks::values(lower, upper, 3);
    // The scale ends at a tick, so the largest value never stands above the top line.
    if (ticks.size() >= 2) {
        const double step = ticks[1] - ticks[0];
        // Ticks of 0, 20 and 40 with a largest value of 55 gain a 60, and the scale then ends
        // there. The test for a positive step keeps the loop from running forever.
        while (step > 0 && ticks.last() < upper)
            ticks.append(ticks.last() + step);
        upper = std::max(upper, ticks.last());
        lower = std::min(lower, ticks.first());
    }
    // The lower bound keeps the divisions below from dividing by zero.
    const double span = std::max(1e-9, upper - lower);
    painter.setFont(KitFont::make(10, QFont::Normal));
    const bool gpu = std::holds_alternative<GPU>(m_source);
    const QString unit = gpu ? QStringLiteral("%") : m_fahrenheit ? QStringLiteral(" °F") : QStringLiteral(" °C");
    for (const double tick : ticks) {
        // Widget y grows downwards, so values are measured up from the bottom: on a scale of 0 to
        // 60, 30 lands at mid-height.
        const double y = plot.bottom() - plot.height() * (tick - lower) / span;
        painter.setPen(QPen(grid, 1));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(secondary);
        painter.drawText(QRectF(plot.right() + 6, y - 8, axisWidth - 6, 16), Qt::AlignLeft | Qt::AlignVCenter,
                         QLocale().toString(tick) + unit);
    }
    if (m_points.isEmpty()) {
        painter.setPen(secondary);
        painter.setFont(KitFont::make(11, QFont::Normal));
        painter.drawText(plot, Qt::AlignCenter, QStringLiteral("No readings for this source."));
        return;
    }
    const QDateTime from = m_points.first().date;
    // At least one millisecond, so a single point does not divide by zero; it is placed at the
    // left edge.
    const double width = std::max<qint64>(1, from.msecsTo(m_points.last().date));
    const auto place = [&](const Point& point) {
        return QPointF(plot.left() + plot.width() * double(from.msecsTo(point.date)) / width,
                       plot.bottom() - plot.height() * (point.value - lower) / span);
    };
    const QPen pen(palette().color(QPalette::Highlight), 2);
    painter.setPen(pen);
    // Each pass takes one run of neighbouring points with the same segment, from start to stop
    // inclusive, and goes on after it.
    for (qsizetype start = 0; start < m_points.size();) {
        qsizetype stop = start;
        while (stop + 1 < m_points.size() && m_points[stop + 1].segment == m_points[start].segment)
            ++stop;
        // A line needs two points, so a lone reading is drawn as a dot to remain visible.
        if (stop == start) {
            painter.setBrush(pen.color());
            painter.drawEllipse(place(m_points[start]), 2, 2);
            painter.setBrush(Qt::NoBrush);
        } else {
            QList<QPointF> placed;
            placed.reserve(stop - start + 1);
            for (qsizetype i = start; i <= stop; ++i)
                placed.append(place(m_points[i]));
            // The tolerance follows the screen's pixel ratio, and simplifying works on placed
            // points, since only their positions on screen tell what can be left out.
            const QList<QPointF> drawn =
                ChartLine::simplified(placed, ChartLine::unseenTolerance(devicePixelRatioF()));
            painter.drawPolyline(drawn.constData(), int(drawn.size()));
        }
        start = stop + 1;
    }
}

} // namespace talvorn
