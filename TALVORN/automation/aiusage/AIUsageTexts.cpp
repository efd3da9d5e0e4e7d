#include "TALVORN/automation/aiusage/AIUsageTexts.h"

#include "TALVORN/automation/aiusage/AIServiceRequests.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace talvorn {

const QString AIUsagePace::reserveText = QStringLiteral("% in reserve");
const QString AIUsagePace::deficitText = QStringLiteral("% over pace");

namespace {

double clampPercent(double value) {
    if (std::isnan(value) || value < 0)
        return 0;
    return std::min(value, 100.0);
}

} // namespace

std::optional<AIUsagePace> AIUsagePace::of(const AIUsageWindow& window, const QDateTime& now) {
    if (!window.resetsAt || !window.windowMinutes || *window.windowMinutes <= 0)
        return std::nullopt;
    const double remaining = double(now.msecsTo(*window.resetsAt)) / 1000.0;
    if (!(remaining > 0))
        return std::nullopt;
    const double length = double(*window.windowMinutes) * 60.0;
    if (length < remaining)
        return std::nullopt;
    const double elapsed = length - remaining;
    if (!(elapsed > 60))
        return std::nullopt;
    AIUsagePace pace;
    pace.expectedPercent = clampPercent(elapsed / length * 100.0);
    pace.usedPercent = clampPercent(window.usedPercent);
    pace.delta = pace.usedPercent - pace.expectedPercent;
    if (pace.usedPercent == 100) {
        pace.runsOutIn = 0.0;
    } else if (pace.usedPercent == 0) {
        pace.lastsUntilReset = true;
    } else {
        const double rate = pace.usedPercent / elapsed;
        const double toFull = (100.0 - pace.usedPercent) / rate;
        if (toFull >= remaining)
            pace.lastsUntilReset = true;
        else
            pace.runsOutIn = toFull;
    }
    return pace;
}

QString AIUsagePace::text() const {
    const QString n = QString::number(qint64(std::round(std::abs(delta))));
    const QString first = delta < -2   ? n + reserveText
                          : delta <= 2 ? QStringLiteral("On pace")
                                       : n + deficitText;
    QString second;
    if (lastsUntilReset)
        second = QStringLiteral("Lasts until reset");
    else if (runsOutIn)
        second = *runsOutIn <= 0 ? QStringLiteral("Used up")
                                 : QStringLiteral("Runs out in ") + durationText(*runsOutIn);
    return second.isEmpty() ? first : first + QStringLiteral(" \u00B7 ") + second;
}

std::optional<QString> aiPlanTitle(const std::optional<QString>& plan) {
    if (!plan || plan->isEmpty())
        return std::nullopt;
    const QString lower = plan->toLower();
    static const QRegularExpression multiple(QStringLiteral("max[_ ]?(\\d+)x"));
    if (const QRegularExpressionMatch match = multiple.match(lower); match.hasMatch())
        return QStringLiteral("Max ") + match.captured(1) + u'x';
    if (lower.contains(QLatin1String("claude_max")))
        return QStringLiteral("Max");
    if (lower.contains(QLatin1String("claude_pro")))
        return QStringLiteral("Pro");
    QStringList words = QString(*plan).replace(u'_', u' ').split(u' ');
    for (QString& word : words) {
        if (!word.isEmpty())
            word = word.left(1).toUpper() + word.mid(1).toLower();
    }
    return words.join(u' ');
}

QString formatTokenCount(qint64 count, const QString& locale) {
    const QLocale place = locale.isEmpty() ? QLocale() : QLocale(locale);
    if (count <= 999)
        return QString::number(count);
    auto scaled = [&place](qint64 n, double unit, qint64 oneDecimalBelow, const char* suffix) {
        return place.toString(double(n) / unit, 'f', n < oneDecimalBelow ? 1 : 0) + QLatin1String(suffix);
    };
    if (count <= 999'999)
        return scaled(count, 1e3, 10'000, "K");
    if (count <= 999'999'999)
        return scaled(count, 1e6, 10'000'000, "M");
    return place.toString(double(count) / 1e9, 'f', 1) + u'B';
}

QString formatCost(double dollars, const QString& locale) {
    return formatMoney(QStringLiteral("USD"), dollars, locale);
}

} // namespace talvorn
