#pragma once

#include "TALVORN/statistics/core/StatisticsReducer.h"

#include <QList>
#include <QWidget>
#include <variant>

namespace talvorn {

// What a hardware chart draws: one graphics processor's utilization, or one sensor of one unit.
struct HardwareChartGPU {
    quint64 id = 0;
    friend bool operator==(const HardwareChartGPU&, const HardwareChartGPU&) = default;
};
struct HardwareChartSensor {
    QString id;
    platform::SensorUnit unit = platform::SensorUnit::celsius;
    friend bool operator==(const HardwareChartSensor&, const HardwareChartSensor&) = default;
};

// One hardware value over the recent history: a graphics processor's utilization (0–100 %) or one
// sensor's readings. Hardware is read less often than history points are taken, so a reading that
// several points carry is drawn once; the line breaks where a reading is missing, goes back in time or
// follows the previous one by more than 15 seconds.
class HardwareHistoryChart final : public QWidget {
public:
    static constexpr qint64 longestJoinSeconds = 15;

    using GPU = HardwareChartGPU;
    using Sensor = HardwareChartSensor;
    using Source = std::variant<GPU, Sensor>;

    struct Point {
        quint64 id = 0;
        QDateTime date;
        double value = 0;
        int segment = 0;
        friend bool operator==(const Point&, const Point&) = default;
    };

    explicit HardwareHistoryChart(QWidget* parent = nullptr);

    void setHistory(const QList<StatisticsHistoryPoint>& history, const Source& source, bool fahrenheit);
    const QList<Point>& points() const { return m_points; }
    // The drawn range of values.
    std::pair<double, double> range() const;

    static QList<Point> pointsOf(const QList<StatisticsHistoryPoint>& history, const Source& source, bool fahrenheit);

    QSize sizeHint() const override { return {320, 120}; }
    QSize minimumSizeHint() const override { return {160, 120}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Source m_source;
    bool m_fahrenheit = false;
    QList<Point> m_points;
};

} // namespace talvorn
