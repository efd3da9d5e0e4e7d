#pragma once

#include "TALVORN/statistics/core/StatisticsReducer.h"

#include <QFont>
#include <QList>
#include <QPixmap>
#include <QWidget>

namespace talvorn {

// The recent history of one measure as lines over time: processor or memory use on a fixed 0–100 %
// scale, or the network's (or one disk's) receive or read (solid) and send or write (dashed) rates from
// zero to the largest. A line
// never crosses a break in measurement: points join only within one segment.
class StatisticsHistoryChart final : public QWidget {
public:
    enum class Kind { cpu, memory, network, disk };

    struct Line {
        // 0: the measure (or receive); 1: send.
        int series = 0;
        QList<QPair<QDateTime, double>> points;
    };

    explicit StatisticsHistoryChart(Kind kind, QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }
    // Rates from zero to the largest, rather than a percentage.
    bool rated() const { return m_kind == Kind::network || m_kind == Kind::disk; }
    void setHistory(const QList<StatisticsHistoryPoint>& history, const QString& units, bool bits);
    // The disk a disk chart draws, by its identity; its lines join within its own read and write segments.
    void setDisk(const QString& id) { m_disk = id; }
    // Said to assistive technology as the chart's value.
    void setSummary(const QString& summary);
    const QList<Line>& lines() const { return m_lines; }

    // The lines a history draws: a new line wherever the segment changes or a value is missing.
    static QList<Line> linesOf(const QList<StatisticsHistoryPoint>& history, Kind kind, const QString& disk = {});

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // What the axes and grid are drawn from: the same key draws the same background.
    struct BackgroundKey {
        QSize size;
        qreal pixelRatio = 1;
        QRgb grid = 0;
        QRgb label = 0;
        QFont font;
        QList<double> ticks;
        double upper = 0;
        QString units;
        bool bits = false;
        friend bool operator==(const BackgroundKey&, const BackgroundKey&) = default;
    };
    void paintBackground(QPainter& painter, const QRectF& plot, const QList<double>& ticks, double upper,
                         const QColor& grid, const QColor& label) const;

    Kind m_kind;
    QString m_disk;
    QList<Line> m_lines;
    QString m_units;
    bool m_bits = false;
    QDateTime m_from;
    QDateTime m_to;
    // The axes and grid, redrawn only when their key changes: each new reading moves the lines alone.
    QPixmap m_background;
    BackgroundKey m_backgroundKey;
};

} // namespace talvorn
