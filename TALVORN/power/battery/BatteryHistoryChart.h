#pragma once

#include "TALVORN/kit/AdaptiveColor.h"
#include "TALVORN/power/battery/BatteryHistoryMetric.h"
#include "TALVORN/power/battery/BatteryHistoryPoint.h"
#include "TALVORN/power/battery/BatteryPlotPoint.h"

#include <QWidget>

namespace talvorn {

// The battery history chart: one measurement over time, a line per observation run (a new one after
// every gap and every new segment) with a dot at each value, on a time axis and a value axis in the
// measurement's unit. Draws at most about 1,000 points whatever the number of readings.
class BatteryHistoryChart final : public QWidget {
    Q_OBJECT
public:
    static constexpr int chartHeight = 220;

    // `points` are the readings of the period, oldest first.
    BatteryHistoryChart(QList<BatteryHistoryPoint> points, BatteryHistoryMetric metric, const AdaptiveColor& tint,
                        QWidget* parent = nullptr);

    // New readings or another measurement, drawn in place.
    void setPoints(QList<BatteryHistoryPoint> points, BatteryHistoryMetric metric);

    const QList<BatteryPlotPoint>& plotPoints() const { return m_plot; }
    BatteryHistoryMetric metric() const { return m_metric; }
    // Larger dots where there are too few points to draw a line.
    qreal symbolSize() const { return m_plot.size() < 3 ? 30 : 5; }
    struct Domain {
        double lower = 0;
        double upper = 1;
    };
    Domain yDomain() const;

    static QString latestValueText(double value, BatteryHistoryMetric metric);
    // The time axis' labels for `ticks` (oldest first), in local time: hours and minutes within one
    // day, dates across days, each finer (seconds; date and time) where the short form would repeat a
    // label. Never two alike.
    static QStringList timeLabels(const QList<QDateTime>& ticks);
    QString accessibilityLabel() const;
    QString accessibilityValue() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<BatteryHistoryPoint> m_points;
    BatteryHistoryMetric m_metric;
    AdaptiveColor m_tint;
    QList<BatteryPlotPoint> m_plot;
};

} // namespace talvorn
