/*
 * Turns a list of battery readings into a painted line chart with axes, and into a text summary
 * for screen readers. The constructor and setPoints derive the plot points once and keep them in
 * m_plot, which yDomain and paintEvent then read, so the readings, the metric and m_plot must
 * change together. Painting asks yDomain for the value range, maps times and values into the plot
 * rectangle, and draws the grid, the time labels, the lines and the dots in that order. The
 * accessibility texts come from the readings themselves, not from the plot points.
 */
#include "TALVORN/power/battery/BatteryHistoryChart.h"

#include "TALVORN/kit/ChartTicks.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "platform/appearance/Appearance.h"

#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <functional>
#include <algorithm>
#include <cmath>

namespace talvorn {

namespace {

// Margins around the plot. The left one holds the value labels and the bottom one the time labels,
// so a longer label or a larger font needs more room here.
constexpr qreal leftRoom = 56;
constexpr qreal bottomRoom = 22;
constexpr qreal topRoom = 8;
constexpr qreal rightRoom = 12;

} // namespace

// m_plot is built from m_points because the parameter has been moved from by then. This relies on
// m_points being declared before m_plot in the class.
BatteryHistoryChart::BatteryHistoryChart(QList<BatteryHistoryPoint> points, BatteryHistoryMetric metric,
                                         const AdaptiveColor& tint, QWidget* parent)
    : QWidget(parent)
    , m_points(std::move(points))
    , m_metric(metric)
    , m_tint(tint)
    , m_plot(makeBatteryPlotPoints(m_points, metric)) {
    setObjectName(QStringLiteral("batteryHistoryChart"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(accessibilityLabel());
    setAccessibleDescription(accessibilityValue());
}

// Equal input returns early, which saves deriving the plot points again and a repaint.
void BatteryHistoryChart::setPoints(QList<BatteryHistoryPoint> points, BatteryHistoryMetric metric) {
    if (points == m_points && metric == m_metric)
        return;
    m_points = std::move(points);
    m_metric = metric;
    m_plot = makeBatteryPlotPoints(m_points, metric);
    setAccessibleName(accessibilityLabel());
    setAccessibleDescription(accessibilityValue());
    update();
}

// paintEvent divides by the height of this range, so the upper end has to lie above the lower one
// in every case, including a chart without points.
BatteryHistoryChart::Domain BatteryHistoryChart::yDomain() const {
    if (m_plot.isEmpty())
        return {0, 1};
    const auto [low, high] = std::minmax_element(m_plot.cbegin(), m_plot.cend(),
                                                 [](const auto& a, const auto& b) { return a.value < b.value; });
    double lower = low->value;
    double upper = high->value;
    if (batteryHistoryMetricIncludesZero(m_metric)) {
        lower = std::min(lower, 0.0);
        upper = std::max(upper, 0.0);
    }
    // Readings all at 80, for a metric that need not include zero, give half = 4 and a range of 76
    // to 84. Readings all at 0 give half = 1 and a range of -1 to 1.
    if (upper - lower < 1e-9) {
        // A flat line sits in the middle of a small band around its value.
        const double half = std::max(std::abs(upper) * 0.05, 1.0);
        return {lower - half, upper + half};
    }
    // Both ends move outwards to whole steps, so the extreme values stay inside the axis: with a
    // step of 10, 43 to 78 becomes 40 to 80. A step of zero leaves the range alone, which avoids
    // dividing by it.
    const double step = ChartTicks::valueStep(upper - lower, 4);
    if (step > 0) {
        lower = batteryHistoryMetricIncludesZero(m_metric) && lower == 0 ? 0 : std::floor(lower / step) * step;
        upper = std::ceil(upper / step) * step;
    }
    return {lower, upper};
}

QString BatteryHistoryChart::latestValueText(double value, BatteryHistoryMetric metric) {
    return QStringLiteral("Latest ") + QLocale().toString(value, 'f', 1) + QLatin1Char(' ') +
           batteryHistoryMetricUnit(metric) + QLatin1Char('.');
}

// If two neighbours match in the short form, the whole list changes to the finer one, so the
// labels of one axis share a format. The result keeps one entry per tick, blank or not, because
// paintEvent uses the same index for both lists.
QStringList BatteryHistoryChart::timeLabels(const QList<QDateTime>& ticks) {
    if (ticks.isEmpty())
        return {};
    const QLocale locale;
    // Hours and minutes (with the locale's AM/PM marker where it has one); seconds only crowd the axis
    // unless the ticks are less than a minute apart.
    const QString withSeconds = locale.timeFormat(QLocale::ShortFormat).contains(QLatin1Char('s'))
                                    ? locale.timeFormat(QLocale::ShortFormat)
                                    : locale.timeFormat(QLocale::LongFormat).remove(QRegularExpression(QStringLiteral(" ?t+")));
    QString minutes = locale.timeFormat(QLocale::ShortFormat);
    // Cuts the seconds out of a short format that has them: h:mm:ss AP becomes h:mm AP.
    minutes.remove(QRegularExpression(QStringLiteral("[.:]ss?")));
    const bool sameDay = ticks.first().toLocalTime().date() == ticks.last().toLocalTime().date();
    const auto labelled = [&](const std::function<QString(const QDateTime&)>& format) {
        QStringList labels;
        for (const QDateTime& tick : ticks)
            labels.append(format(tick.toLocalTime()));
        return labels;
    };
    const auto repeats = [](const QStringList& labels) {
        for (qsizetype i = 1; i < labels.size(); ++i)
            if (labels[i] == labels[i - 1])
                return true;
        return false;
    };
    // The blanking loop at the end runs backwards so that a label is compared with its neighbour's
    // original text: A, A, A becomes A, blank, blank. Run forwards, the third A would be compared
    // with a blank and stay.
    QStringList labels;
    if (sameDay) {
        labels = labelled([&](const QDateTime& t) { return locale.toString(t.time(), minutes); });
        if (repeats(labels))
            labels = labelled([&](const QDateTime& t) { return locale.toString(t.time(), withSeconds); });
    } else {
        labels = labelled([&](const QDateTime& t) { return locale.toString(t.date(), QLocale::ShortFormat); });
        if (repeats(labels))
            labels = labelled([&](const QDateTime& t) {
                return locale.toString(t.date(), QLocale::ShortFormat) + QLatin1Char(' ') + locale.toString(t.time(), minutes);
            });
    }
    // Whatever still repeats is left blank rather than drawn again.
    for (qsizetype i = labels.size() - 1; i > 0; --i)
        if (labels[i] == labels[i - 1])
            labels[i].clear();
    return labels;
}

QString BatteryHistoryChart::accessibilityLabel() const {
    return batteryHistoryMetricTitle(m_metric) + QStringLiteral(" history");
}

// A last reading without a finite value for this metric gives "No current value." rather than the
// value of an older reading.
QString BatteryHistoryChart::accessibilityValue() const {
    QString latest = QStringLiteral("No current value.");
    if (!m_points.isEmpty())
        if (const std::optional<double> value = batteryHistoryMetricValue(m_metric, m_points.last().sample);
            value && std::isfinite(*value))
            latest = latestValueText(*value, m_metric);
    return QString::number(m_points.size()) +
           (m_points.size() == 1 ? QStringLiteral(" observation. ") : QStringLiteral(" observations. ")) + latest;
}

QSize BatteryHistoryChart::sizeHint() const {
    return {480, chartHeight};
}

QSize BatteryHistoryChart::minimumSizeHint() const {
    return {200, chartHeight};
}

void BatteryHistoryChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const platform::AppearanceState appearance = KitEnvironment::appearance(this);
    const QColor tint = m_tint.resolve(appearance);
    const QColor secondary = KitSystemColors::secondaryLabel().resolve(appearance);
    const QColor grid = KitSystemColors::separator().resolve(appearance);
    const QRectF plot = QRectF(rect()).adjusted(leftRoom, topRoom, -rightRoom, -bottomRoom);
    if (plot.width() <= 0 || plot.height() <= 0 || m_plot.isEmpty())
        return;

    const Domain domain = yDomain();
    const qint64 first = m_plot.first().id.toMSecsSinceEpoch();
    const qint64 last = m_plot.last().id.toMSecsSinceEpoch();
    // At least one millisecond, so that points sharing one time do not cause a division by zero
    // below.
    const double span = std::max<double>(double(last - first), 1.0);
    // Widget y grows downwards, hence the subtraction from the bottom edge: in a range of 0 to 80,
    // a value of 60 lands three quarters of the way up. A lone point has no time span and goes to
    // the middle.
    const auto at = [&](const BatteryPlotPoint& point) {
        const double x = m_plot.size() == 1 ? plot.center().x()
                                            : plot.left() + double(point.id.toMSecsSinceEpoch() - first) / span * plot.width();
        const double y = plot.bottom() - (point.value - domain.lower) / (domain.upper - domain.lower) * plot.height();
        return QPointF(x, y);
    };

    QFont font = KitFont::make(10, QFont::Normal);
    painter.setFont(font);
    const QString unit = batteryHistoryMetricUnit(m_metric);
    for (double value : ChartTicks::values(domain.lower, domain.upper, 4)) {
        const qreal y = plot.bottom() - (value - domain.lower) / (domain.upper - domain.lower) * plot.height();
        painter.setPen(QPen(grid, 0.5));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(secondary);
        painter.drawText(QRectF(0, y - 8, leftRoom - 6, 16), Qt::AlignRight | Qt::AlignVCenter,
                         QLocale().toString(value, 'g', 6) + QLatin1Char(' ') + unit);
    }
    // Time labels need two distinct moments. They use the pen left by the value axis loop, so
    // reordering these blocks can change their colour.
    if (last > first) {
        const QList<QDateTime> ticks = ChartTicks::times(m_plot.first().id, m_plot.last().id, 4);
        const QStringList labels = timeLabels(ticks);
        for (qsizetype i = 0; i < ticks.size(); ++i) {
            if (labels[i].isEmpty())
                continue;
            const qreal x = plot.left() + double(ticks[i].toMSecsSinceEpoch() - first) / span * plot.width();
            painter.drawText(QRectF(x - 50, plot.bottom() + 4, 100, bottomRoom - 4), Qt::AlignHCenter | Qt::AlignTop,
                             labels[i]);
        }
    }

    painter.setPen(QPen(tint, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath path;
    QString series;
    for (const BatteryPlotPoint& point : m_plot) {
        // A change of series starts a new subpath, which leaves the gap open. The element count
        // covers a first point whose series is empty and so equals the initial string.
        if (point.series != series || path.elementCount() == 0) {
            path.moveTo(at(point));
            series = point.series;
        } else {
            path.lineTo(at(point));
        }
    }
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    // The symbol size is an area, as in the charts the sizes come from.
    const qreal radius = std::sqrt(symbolSize()) / 2 + 0.5;
    // The radius comes to about 3.2 for size 30, used for one or two points, and about 1.6 for
    // size 5.
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    for (const BatteryPlotPoint& point : m_plot)
        painter.drawEllipse(at(point), radius, radius);
}

} // namespace talvorn
