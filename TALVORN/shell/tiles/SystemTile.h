#pragma once

#include "TALVORN/statistics/core/StatisticsReducer.h"
#include "TALVORN/statistics/core/StatisticsSnapshot.h"

#include <QAbstractButton>
#include <QPointer>
#include <optional>
#include <vector>

class QHBoxLayout;

namespace talvorn {

class DSSparkline;
class DSStat;
class StatisticsController;

// The System control tile: the processor load with a small chart of its recent history. The whole
// tile is one button that opens the System page. Holds no state; follows every sample and the
// module's switch. Main thread only.
class SystemTile final : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int recentPoints = 30;

    struct Reading {
        bool enabled = false;
        std::optional<StatisticsSnapshot> snapshot;
        QList<StatisticsHistoryPoint> history;
    };

    explicit SystemTile(StatisticsController* statistics, QWidget* parent = nullptr);

    // (user + system) × 100 rounded half away from zero, or "—" without a load.
    static QString cpuText(const std::optional<StatisticsSnapshot>& snapshot);
    // The CPU values of the last 30 history points, skipping points without one.
    static std::vector<double> recentCpu(const QList<StatisticsHistoryPoint>& history);
    static bool hasReading(const Reading& reading);
    // The figure's caption without a reading.
    static QString waitingCaption(const Reading& reading);

    void showReading(const Reading& reading);
    // The values the chart draws; empty without a reading.
    const std::vector<double>& shownChart() const { return m_chart; }
    DSStat* figureView() const { return m_stat; }
    // Null without a reading.
    DSSparkline* chartView() const { return m_sparkline; }

protected:
    void paintEvent(QPaintEvent*) override {}

private:
    void refresh();

    QPointer<StatisticsController> m_statistics;
    QHBoxLayout* m_row;
    QWidget* m_content = nullptr;
    std::vector<double> m_chart;
    DSStat* m_stat = nullptr;
    DSSparkline* m_sparkline = nullptr;
};

} // namespace talvorn
