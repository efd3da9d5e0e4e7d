#pragma once

#include "TALVORN/automation/aiusage/AIUsageRecords.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QTimeZone>
#include <QWidget>
#include <optional>
#include <utility>

namespace talvorn {

class AIBarChart;
class AIUsageController;
class KitText;

// One bar segment of the token charts: a provider's counted tokens on a day or in a week.
struct TokenPoint {
    QDateTime start;
    AIProvider provider = AIProvider::claude;
    qint64 tokens = 0;
    friend bool operator==(const TokenPoint&, const TokenPoint&) = default;
};

// Tokens per day over the last 31 days, stacked by agent.
class HistoryChart final : public QWidget {
    Q_OBJECT
public:
    explicit HistoryChart(AIUsageController& usage, QWidget* parent = nullptr);
    // Every day from the start of the day 30 × 24 hours before `now` on, Claude's points first.
    static QList<TokenPoint> points(const QMap<AIProvider, AIProviderUsage>& usage, const QDateTime& now,
                                    const QTimeZone& zone = QTimeZone::systemTimeZone());
    AIBarChart* chart() const { return m_chart; }
    KitText* emptyText() const { return m_empty; }

private:
    void refresh();
    AIUsageController& m_usage;
    AIBarChart* m_chart;
    KitText* m_empty;
};

// Tokens per calendar week over what the scanner keeps, with what they would cost at list prices.
class WeeksChart final : public QWidget {
    Q_OBJECT
public:
    explicit WeeksChart(AIUsageController& usage, QWidget* parent = nullptr);
    // One point per agent and week start (the locale's first weekday).
    static QList<TokenPoint> points(const QMap<AIProvider, AIProviderUsage>& usage,
                                    Qt::DayOfWeek firstDay = QLocale().firstDayOfWeek(),
                                    const QTimeZone& zone = QTimeZone::systemTimeZone());
    // The starts of the 13 weeks that end with the one holding `now`, oldest first: the chart always
    // shows all of them, so one busy week is one column of thirteen, not the whole width.
    static QList<QDateTime> weekStarts(const QDateTime& now, Qt::DayOfWeek firstDay = QLocale().firstDayOfWeek(),
                                       const QTimeZone& zone = QTimeZone::systemTimeZone());
    // "At list prices: …" over the last 91 × 24 hours; none when nothing was priced.
    static std::optional<QString> estimate(const AIUsageController& usage, const QDateTime& now,
                                           const QString& locale = {});
    AIBarChart* chart() const { return m_chart; }
    KitText* emptyText() const { return m_empty; }
    KitText* estimateText() const { return m_estimate; }

private:
    void refresh();
    AIUsageController& m_usage;
    AIBarChart* m_chart;
    KitText* m_empty;
    KitText* m_estimate;
};

// A ranked list of names with their token counts and bars in proportion to the first.
class ShareList final : public QWidget {
    Q_OBJECT
public:
    using Rows = QList<std::pair<QString, qint64>>;
    explicit ShareList(int limit, QWidget* parent = nullptr);
    void setRows(Rows rows);
    // The rows shown: the first `limit`.
    Rows shownRows() const;
    // A row's bar on a list `width` wide: in proportion to the first shown row, at least 4 points.
    static double barWidth(qint64 count, qint64 firstCount, double width);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_limit;
    Rows m_rows;
};

} // namespace talvorn
