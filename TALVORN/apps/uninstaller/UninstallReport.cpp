/*
 * Answers questions about a finished or partial removal and converts its report to display text
 * and to JSON and back. toJson() and fromJson() must agree on the key names and on the epoch that
 * dates are counted from. Individual results handle their own text and JSON, so this code only
 * gathers them, in order.
 */
#include "TALVORN/apps/uninstaller/UninstallReport.h"

#include <QJsonArray>
#include <QLocale>
#include <QTimeZone>
#include <cmath>

namespace talvorn {

namespace {

// The record's epoch: 1 January 2001, 00:00:00 UTC.
const QDateTime& referenceDate() {
    static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return date;
}

RecordError invalid(const QString& what) {
    return RecordError{QStringLiteral("The removal report is not valid: %1.").arg(what)};
}

} // namespace

// A report without results needs no attention.
bool UninstallReport::needsAttention() const {
    for (const UninstallResult& result : results)
        if (uninstallOutcomeNeedsAttention(result.outcome))
            return true;
    return false;
}

int UninstallReport::movedCount() const {
    int count = 0;
    for (const UninstallResult& result : results)
        count += result.outcome == UninstallOutcome::moved ? 1 : 0;
    return count;
}

QString UninstallReport::summaryText() const {
    QStringList lines{QStringLiteral("Application: ") + application,
                      QStringLiteral("Last Update: ")
                          + QLocale().toString(completedAt.toLocalTime(), QLocale::ShortFormat)};
    for (const UninstallResult& result : results)
        lines.append(result.summaryLine());
    return lines.join(QLatin1Char('\n'));
}

QJsonObject UninstallReport::toJson() const {
    QJsonArray array;
    for (const UninstallResult& result : results)
        array.append(result.toJson());
    QJsonObject object;
    object.insert(QStringLiteral("application"), application);
    // Whole milliseconds written as seconds: half a second past midnight UTC on 2 January 2001
    // becomes 86400.5.
    object.insert(QStringLiteral("completedAt"), double(referenceDate().msecsTo(completedAt)) / 1000.0);
    object.insert(QStringLiteral("results"), array);
    return object;
}

// Checks each value's type before using it and stops at the first problem. An empty results array
// is accepted.
std::expected<UninstallReport, RecordError> UninstallReport::fromJson(const QJsonObject& object) {
    UninstallReport report;
    const QJsonValue application = object.value(QStringLiteral("application"));
    if (!application.isString())
        return std::unexpected(invalid(QStringLiteral("\"application\" is missing")));
    report.application = application.toString();
    const QJsonValue completed = object.value(QStringLiteral("completedAt"));
    // The bound keeps the later multiplication by 1000 at or below 1e14, well within the 64-bit
    // range that llround() must return.
    if (!completed.isDouble() || !std::isfinite(completed.toDouble()) || std::abs(completed.toDouble()) > 1e11)
        return std::unexpected(invalid(QStringLiteral("\"completedAt\" is not a date")));
    // Rounding rather than truncating restores the exact millisecond: 1.005 * 1000.0 comes out
    // just under 1005 and would otherwise lose one.
    report.completedAt = referenceDate().addMSecs(qint64(std::llround(completed.toDouble() * 1000.0)));
    const QJsonValue results = object.value(QStringLiteral("results"));
    if (!results.isArray())
        return std::unexpected(invalid(QStringLiteral("\"results\" is missing")));
    for (const QJsonValue& value : results.toArray()) {
        if (!value.isObject())
            return std::unexpected(invalid(QStringLiteral("a result is not an object")));
        auto result = UninstallResult::fromJson(value.toObject());
        // The result's own error is passed on unchanged, so its message names the real cause.
        if (!result)
            return std::unexpected(result.error());
        report.results.append(*result);
    }
    return report;
}

} // namespace talvorn
