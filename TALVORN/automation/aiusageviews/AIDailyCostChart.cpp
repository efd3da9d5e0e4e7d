#include "TALVORN/automation/aiusageviews/AIDailyCostChart.h"

#include "TALVORN/automation/aiusage/AIUsageController.h"
#include "TALVORN/automation/aiusage/AIUsageTexts.h"
#include "TALVORN/automation/aiusageviews/AIBarChart.h"
#include "TALVORN/automation/aiusageviews/AIUsageViewKit.h"

#include <QVBoxLayout>
#include <cmath>

namespace talvorn {

AIDailyCostChart::AIDailyCostChart(AIProvider provider, AIUsageController& usage, QWidget* parent)
    : QWidget(parent), m_provider(provider), m_usage(usage) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    AIBarChart::Style style;
    style.height = 80;
    style.cornerRadius = 2;
    style.axisAtTrailingEdge = true;
    style.showsDates = false;
    m_chart = new AIBarChart({aiusageviews::providerTint(provider)},
                             [](double value) { return std::isfinite(value) ? formatCost(value) : QString(); }, style);
    m_chart->setAccessibleName(aiusageviews::providerName(provider) + QStringLiteral(" cost per day, last 30 days"));
    column->addWidget(m_chart);
    connect(&m_usage, &AIUsageController::usageChanged, this, &AIDailyCostChart::refresh);
    connect(&m_usage, &AIUsageController::preferencesChanged, this, &AIDailyCostChart::refresh);
    refresh();
}

QList<std::pair<QDateTime, double>> AIDailyCostChart::series(AIProvider provider, const AIUsageController& usage,
                                                             const QDateTime& now) {
    AIProviderUsage empty;
    empty.provider = provider;
    return aiDailyCosts(usage.usage().value(provider, empty), 30, now, usage.catalog(), usage.preferences());
}

bool AIDailyCostChart::shows(const QList<std::pair<QDateTime, double>>& series) {
    for (const auto& [day, dollars] : series) {
        if (dollars > 0)
            return true;
    }
    return false;
}

void AIDailyCostChart::refresh() {
    const auto days = series(m_provider, m_usage, m_usage.now());
    setVisible(shows(days));
    QList<AIBarChart::Column> columns;
    for (const auto& [day, dollars] : days)
        columns.append({day, {dollars}});
    m_chart->setColumns(columns);
}

} // namespace talvorn
