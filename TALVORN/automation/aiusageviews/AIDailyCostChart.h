#pragma once

#include "TALVORN/automation/aiusage/AIUsageRecords.h"

#include <QDateTime>
#include <QList>
#include <QWidget>
#include <utility>

namespace talvorn {

class AIBarChart;
class AIUsageController;

// What one agent's logged tokens would cost per calendar day over the last 30 days, at list prices
// and the user's own. Shows nothing at all while no day costs more than zero.
class AIDailyCostChart final : public QWidget {
    Q_OBJECT
public:
    AIDailyCostChart(AIProvider provider, AIUsageController& usage, QWidget* parent = nullptr);

    // The 30 days, oldest first, with their dollars.
    static QList<std::pair<QDateTime, double>> series(AIProvider provider, const AIUsageController& usage,
                                                      const QDateTime& now);
    // Whether any day costs more than zero.
    static bool shows(const QList<std::pair<QDateTime, double>>& series);
    AIBarChart* chart() const { return m_chart; }

private:
    void refresh();
    AIProvider m_provider;
    AIUsageController& m_usage;
    AIBarChart* m_chart;
};

} // namespace talvorn
