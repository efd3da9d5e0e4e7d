/*
 * Reduces per-provider usage records to two stacked bar charts, by day and by week, and paints a
 * ranked list with proportional bars. In both charts refresh reads the controller, points makes
 * one total per provider and period, and columnsOf lays these on a separately built list of period
 * starts, so quiet periods keep a column. A total is drawn only if its start equals one in that
 * list, so both sides must use the same time zone and first weekday. The ranked list stands apart
 * and shows what setRows gives it.
 */
#include "TALVORN/automation/aiusageviews/TokenHistoryCharts.h"

#include "TALVORN/automation/aiusage/AIUsageController.h"
#include "TALVORN/automation/aiusage/AIUsageTexts.h"
#include "TALVORN/automation/aiusageviews/AIBarChart.h"
#include "TALVORN/automation/aiusageviews/AIUsageViewKit.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "platform/appearance/Appearance.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace talvorn {

namespace {

constexpr AIProvider providers[] = {AIProvider::claude, AIProvider::codex};

qint64 countedOfDay(const QHash<QString, AITokens>& models) {
    qint64 sum = 0;
    for (const AITokens& tokens : models)
        sum += aiusageviews::countedTokens(tokens);
    return sum;
}

// Whole numbers get the token format, others such as 2.5 an empty label. Infinity has to be caught
// first: it equals its own floor and can't be converted to qint64.
QString tokenLabel(double value) {
    if (!std::isfinite(value) || std::floor(value) != value)
        return QString();
    return formatTokenCount(qint64(value));
}

// The chart's columns: every step from the first to the last start, Claude's and Codex's values.
QList<AIBarChart::Column> columnsOf(const QList<TokenPoint>& points, const QList<QDateTime>& starts) {
    // Slot 0 is Claude and slot 1 Codex, the same order as the tints in tokenChart. Starts without
    // a point keep {0, 0}, and a point whose start isn't in the list is left out.
    QList<AIBarChart::Column> columns;
    for (const QDateTime& start : starts) {
        AIBarChart::Column column{start, {0, 0}};
        for (const TokenPoint& point : points) {
            if (point.start == start)
                column.values[point.provider == AIProvider::claude ? 0 : 1] += double(point.tokens);
        }
        columns.append(column);
    }
    return columns;
}

AIBarChart* tokenChart() {
    return new AIBarChart({aiusageviews::providerTint(AIProvider::claude), aiusageviews::providerTint(AIProvider::codex)},
                          tokenLabel, AIBarChart::Style{});
}

QDateTime dayStart(const QDate& date, const QTimeZone& zone) {
    return QDateTime(date, QTime(0, 0), zone);
}

} // namespace

QList<TokenPoint> HistoryChart::points(const QMap<AIProvider, AIProviderUsage>& usage, const QDateTime& now,
                                       const QTimeZone& zone) {
    // 2592000 seconds are 30 × 24 hours, and going back to midnight takes in the whole first day:
    // at 10:00 on 31 May the window opens at 00:00 on 1 May, 31 dates with today.
    const QDateTime windowStart = dayStart(now.addSecs(-2592000).toTimeZone(zone).date(), zone);
    QList<TokenPoint> points;
    for (AIProvider provider : providers) {
        const auto found = usage.constFind(provider);
        if (found == usage.constEnd())
            continue;
        const auto days = dailyTokens(*found, zone);
        for (auto day = days.constBegin(); day != days.constEnd(); ++day) {
            if (day.key() >= windowStart)
                points.append({day.key(), provider, countedOfDay(day.value())});
        }
    }
    return points;
}

HistoryChart::HistoryChart(AIUsageController& usage, QWidget* parent) : QWidget(parent), m_usage(usage) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_chart = tokenChart();
    m_chart->setAccessibleName(QStringLiteral("Tokens per day for the last 31 days"));
    m_empty = aiusageviews::text(QStringLiteral("Nothing in the last 31 days."), 12, QFont::Normal,
                                 KitSystemColors::secondaryLabel());
    column->addWidget(m_chart);
    column->addWidget(m_empty);
    connect(&m_usage, &AIUsageController::usageChanged, this, &HistoryChart::refresh);
    refresh();
}

void HistoryChart::refresh() {
    // One reading of the clock serves both points and columns, so midnight can't fall between
    // them.
    const QDateTime now = m_usage.now();
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QList<TokenPoint> shown = points(m_usage.usage(), now, zone);
    m_chart->setVisible(!shown.isEmpty());
    m_empty->setVisible(shown.isEmpty());
    QList<QDateTime> days;
    // Counting in dates, not in steps of 86400 seconds, keeps the columns on midnight when a day
    // has 23 or 25 hours. The first date is computed as in points, so the earliest day kept there
    // has its column.
    for (QDate day = now.addSecs(-2592000).toTimeZone(zone).date(); day <= now.toTimeZone(zone).date(); day = day.addDays(1))
        days.append(dayStart(day, zone));
    m_chart->setColumns(columnsOf(shown, days));
}

QList<TokenPoint> WeeksChart::points(const QMap<AIProvider, AIProviderUsage>& usage, Qt::DayOfWeek firstDay,
                                     const QTimeZone& zone) {
    QList<TokenPoint> points;
    for (AIProvider provider : providers) {
        const auto found = usage.constFind(provider);
        if (found == usage.constEnd())
            continue;
        // Days are summed under the midnight that opens their week. Old days aren't cut off here;
        // weeks before the first of weekStarts drop out in columnsOf.
        QMap<QDateTime, qint64> weeks;
        const auto days = dailyTokens(*found, zone);
        for (auto day = days.constBegin(); day != days.constEnd(); ++day) {
            const QDate date = day.key().toTimeZone(zone).date();
            // Days since the week began, 0 to 6. With Monday (1) first, a Sunday (7) gives (7 - 1
            // + 7) % 7 = 6; with Sunday first, a Monday gives (1 - 7 + 7) % 7 = 1. Adding 7 keeps
            // the remainder from going negative.
            const int back = (date.dayOfWeek() - int(firstDay) + 7) % 7;
            weeks[dayStart(date.addDays(-back), zone)] += countedOfDay(day.value());
        }
        for (auto week = weeks.constBegin(); week != weeks.constEnd(); ++week)
            points.append({week.key(), provider, week.value()});
    }
    return points;
}

QList<QDateTime> WeeksChart::weekStarts(const QDateTime& now, Qt::DayOfWeek firstDay, const QTimeZone& zone) {
    const QDate today = now.toTimeZone(zone).date();
    const QDate current = today.addDays(-((today.dayOfWeek() - int(firstDay) + 7) % 7));
    QList<QDateTime> starts;
    // Twelve weeks back is 84 days, and back = 0 adds the current week as the thirteenth.
    for (int back = 12; back >= 0; --back)
        starts.append(dayStart(current.addDays(-7 * back), zone));
    return starts;
}

std::optional<QString> WeeksChart::estimate(const AIUsageController& usage, const QDateTime& now, const QString& locale) {
    // A rolling window of 91 × 86400 seconds, while the columns begin on a week start 84 to 90
    // days ago, so the two can cover slightly different use.
    const QDateTime start = now.addSecs(-7862400);
    double total = 0;
    for (AIProvider provider : providers)
        total += usage.pricedUsage(provider, start, aiusageviews::distantFuture()).dollars;
    // Written as a negation so that a NaN total gives no line either.
    if (!(total > 0))
        return std::nullopt;
    // The divisor is 13 however many weeks saw use: 26 dollars spent in a single week still reads
    // as about 2 a week.
    return QStringLiteral("At list prices: ") + formatCost(total, locale) + QStringLiteral(" in 13 weeks, about ")
           + formatCost(total / 13, locale) + QStringLiteral(" a week. An estimate, not your bill.");
}

WeeksChart::WeeksChart(AIUsageController& usage, QWidget* parent) : QWidget(parent), m_usage(usage) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_chart = tokenChart();
    m_chart->setAccessibleName(QStringLiteral("Tokens per week for the last 13 weeks"));
    m_empty = aiusageviews::text(QStringLiteral("Nothing in the last 13 weeks."), 12, QFont::Normal,
                                 KitSystemColors::secondaryLabel());
    m_estimate = aiusageviews::text(QString(), 11, QFont::Normal, KitSystemColors::secondaryLabel());
    column->addWidget(m_chart);
    column->addWidget(m_empty);
    column->addWidget(m_estimate);
    connect(&m_usage, &AIUsageController::usageChanged, this, &WeeksChart::refresh);
    connect(&m_usage, &AIUsageController::preferencesChanged, this, &WeeksChart::refresh);
    refresh();
}

void WeeksChart::refresh() {
    const QTimeZone zone = QTimeZone::systemTimeZone();
    // The first weekday and zone must be the ones passed to weekStarts below, or the week keys
    // would match no column.
    const QList<TokenPoint> shown = points(m_usage.usage(), QLocale().firstDayOfWeek(), zone);
    m_chart->setVisible(!shown.isEmpty());
    m_empty->setVisible(shown.isEmpty());
    m_chart->setColumns(shown.isEmpty() ? QList<AIBarChart::Column>{}
                                         : columnsOf(shown, weekStarts(m_usage.now(), QLocale().firstDayOfWeek(), zone)));
    const std::optional<QString> line = shown.isEmpty() ? std::nullopt : estimate(m_usage, m_usage.now());
    m_estimate->setText(line.value_or(QString()));
    m_estimate->setVisible(line.has_value());
}

// A negative limit becomes 0, because QList::mid takes a length of -1 as the whole rest of the
// list.
ShareList::ShareList(int limit, QWidget* parent) : QWidget(parent), m_limit(std::max(0, limit)) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ShareList::setRows(Rows rows) {
    m_rows = std::move(rows);
    // The rows are painted, not child widgets, so a screen reader gets them through the accessible
    // name.
    QStringList names;
    for (const auto& [label, count] : shownRows())
        names << label + QStringLiteral(" ") + formatTokenCount(count);
    setAccessibleName(names.isEmpty() ? QStringLiteral("Nothing yet.") : names.join(QStringLiteral(", ")));
    updateGeometry();
    update();
}

ShareList::Rows ShareList::shownRows() const {
    return m_rows.mid(0, m_limit);
}

// On a list 200 wide with a first count of 1000, a count of 250 gives 50, and a count of 5 gives
// 1, raised to 4. A first count of 0 is taken as 1 to avoid dividing by zero. Rows aren't sorted
// here or in setRows, so the caller has to put the largest first.
double ShareList::barWidth(qint64 count, qint64 firstCount, double width) {
    const double largest = double(std::max<qint64>(1, firstCount));
    const double bar = width * double(count) / largest;
    return std::isnan(bar) || bar < 4 ? 4.0 : bar;
}

namespace {
constexpr int rowLine = 16;
// Text line, gap and bar: 16 + 3 + 4 = 23. paintEvent places the bar with the same 3 and 4, so
// they have to change together.
constexpr int rowHeight = rowLine + 3 + 4;
constexpr int rowGap = 7;
} // namespace

// Gaps lie between rows, not after the last: three rows take 3 × 23 + 2 × 7 = 83. An empty list
// keeps one line for its text.
int ShareList::heightForWidth(int) const {
    const qsizetype rows = shownRows().size();
    return rows == 0 ? rowLine : int(rows * rowHeight + (rows - 1) * rowGap);
}

QSize ShareList::sizeHint() const {
    return {260, heightForWidth(260)};
}

void ShareList::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const platform::AppearanceState appearance = KitEnvironment::appearance(this);
    const QFont labelFont = KitFont::make(12, QFont::Normal);
    const QFont countFont = KitFont::make(12, QFont::DemiBold);
    const Rows rows = shownRows();
    if (rows.isEmpty()) {
        painter.setFont(labelFont);
        painter.setPen(KitSystemColors::secondaryLabel().resolve(appearance));
        painter.drawText(QRectF(0, 0, width(), rowLine), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Nothing yet."));
        return;
    }
    const qint64 first = rows.first().second;
    qreal y = 0;
    for (const auto& [label, count] : rows) {
        const QString countText = formatTokenCount(count);
        painter.setFont(countFont);
        painter.setPen(KitSystemColors::label().resolve(appearance));
        const qreal countWidth = QFontMetricsF(countFont).horizontalAdvance(countText);
        painter.drawText(QRectF(width() - countWidth, y, countWidth, rowLine), Qt::AlignRight | Qt::AlignVCenter, countText);
        painter.setFont(labelFont);
        // The count keeps its full width; the label gets the rest less 8 and loses its middle, so
        // both ends of a long name stay readable.
        const QString elided = QFontMetricsF(labelFont).elidedText(label, Qt::ElideMiddle, width() - countWidth - 8);
        painter.drawText(QRectF(0, y, width() - countWidth - 8, rowLine), Qt::AlignLeft | Qt::AlignVCenter, elided);
        QColor fill = aiusageviews::serviceTint().resolve(appearance);
        fill.setAlphaF(0.55);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        // Capped at the widget's width, since the minimum of 4 or a count above the first could go
        // beyond it.
        painter.drawRoundedRect(QRectF(0, y + rowLine + 3, std::min<double>(width(), barWidth(count, first, width())), 4), 2, 2);
        y += rowHeight + rowGap;
    }
}

} // namespace talvorn
