#pragma once

#include "TALVORN/automation/aiusage/AIUsageRecords.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace talvorn {

// How a limit window's use compares with the share of its time gone by, at one moment.
struct AIUsagePace {
    static const QString reserveText;
    static const QString deficitText;

    double expectedPercent = 0;
    double usedPercent = 0;
    // Above 0 the limit goes faster than an even pace.
    double delta = 0;
    bool lastsUntilReset = false;
    // 0 when used up; none when it lasts.
    std::optional<double> runsOutIn;

    friend bool operator==(const AIUsagePace&, const AIUsagePace&) = default;

    // None without a reset ahead within the window's length, or within its first minute.
    static std::optional<AIUsagePace> of(const AIUsageWindow& window, const QDateTime& now);
    // "On pace · Lasts until reset", "20% over pace · Runs out in 1 h 30 min".
    QString text() const;
};

// "Max 20x", "Max", "Pro", or the identifier in words ("Team Plan"); none for none.
std::optional<QString> aiPlanTitle(const std::optional<QString>& plan);
// 999, 1.2K, 10K, 1.5M, 25M, 1.2B in the user's locale.
QString formatTokenCount(qint64 count, const QString& locale = {});
// US dollars with two fraction digits in the user's locale.
QString formatCost(double dollars, const QString& locale = {});

} // namespace talvorn
