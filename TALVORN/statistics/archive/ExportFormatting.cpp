/*
 * Turns values into text, with a fixed result for missing or non-finite numbers instead of a
 * failure. formatPercent() alone follows the user's locale; the other functions give the same text
 * under any locale.
 */
#include "TALVORN/statistics/archive/ExportFormatting.h"

#include <QLocale>
#include <QTimeZone>
#include <cmath>

namespace talvorn {

QString formatExportNumber(std::optional<double> value) {
    if (!value || !std::isfinite(*value))
        return QString();
    // The C locale groups nothing and keeps the sign of a tiny negative value, as "%.3f" does.
    return QLocale::c().toString(*value, 'f', 3);
}

QString formatPercent(std::optional<double> fraction) {
    if (!fraction || !std::isfinite(*fraction))
        return QStringLiteral("—");
    return QLocale().toString(*fraction * 100.0, 'f', 0) + QLocale().percent();
}

QString csvField(const std::optional<QString>& text) {
    QString field = text.value_or(QString());
    // The apostrophe goes in before the quotes are added, so =A1 becomes "'=A1". A missing text
    // counts as empty and gives a bare pair of quotes.
    if (!field.isEmpty()) {
        const QChar first = field.front();
        if (first == QLatin1Char('=') || first == QLatin1Char('+') || first == QLatin1Char('-') ||
            first == QLatin1Char('@') || first == QLatin1Char('\t') || first == QLatin1Char('\r'))
            field.prepend(QLatin1Char('\''));
    }
    field.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + field + QLatin1Char('"');
}

QString csvTimestamp(const QDateTime& time) {
    return time.toTimeZone(QTimeZone::utc()).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
}

} // namespace talvorn
