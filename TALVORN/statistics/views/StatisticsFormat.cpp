/*
 * Turns raw statistics values into the text a user reads. Byte counts and rates go through one
 * shared loop that divides a value down and picks its unit, while plain numbers, durations and
 * clock times go through QLocale. Absent input is answered with a fixed word or a dash, so callers
 * can pass optionals straight through. The only thing that changes between calls is the clock
 * format cached in timeOfDay, which measured also relies on.
 */
#include "TALVORN/statistics/views/StatisticsFormat.h"
#include "TALVORN/kit/TrimmedNumber.h"

#include <QLocale>
#include <cmath>
#include <optional>

namespace talvorn {

namespace {

const QString emDash = QStringLiteral("\u2014");

QString number(double value, int digits) { return trimmedNumber(value, digits); }

// Divides until the value drops below the base or the last unit is reached, so a huge value stays
// a large number in the last unit. With base 1024, 1536 takes one step and gives 1.5 and "KiB".
// The unit list must not be empty.
QString scaled(double value, double base, const QStringList& units, int digits) {
    qsizetype unit = 0;
    while (value >= base && unit + 1 < units.size()) {
        value /= base;
        ++unit;
    }
    return number(value, digits) + QLatin1Char(' ') + units[unit];
}

} // namespace

QString StatisticsFormat::byteCount(std::optional<quint64> bytes, const QString& units) {
    if (!bytes)
        return QStringLiteral("Unavailable");
    static const QStringList binary{"B", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    static const QStringList decimal{"B", "kB", "MB", "GB", "TB", "PB", "EB"};
    const bool isBinary = units == QStringLiteral("binary");
    return scaled(double(*bytes), isBinary ? 1024 : 1000, isBinary ? binary : decimal, 2);
}

QString StatisticsFormat::dataRate(std::optional<double> bytesPerSecond, const QString& units, bool bits) {
    if (!bytesPerSecond || !std::isfinite(*bytesPerSecond) || *bytesPerSecond < 0)
        return emDash;
    if (bits) {
        const double value = *bytesPerSecond * 8;
        // Multiplying by 8 can overflow a finite double to infinity, so the result is checked
        // again. 1,250,000 bytes per second becomes 10,000,000 bits, then 10 Mbit/s.
        if (!std::isfinite(value))
            return emDash;
        return scaled(value, 1000, {"bit/s", "kbit/s", "Mbit/s", "Gbit/s", "Tbit/s"}, 1);
    }
    if (units == QStringLiteral("binary"))
        return scaled(*bytesPerSecond, 1024, {"B/s", "KiB/s", "MiB/s", "GiB/s", "TiB/s"}, 1);
    return scaled(*bytesPerSecond, 1000, {"B/s", "kB/s", "MB/s", "GB/s", "TB/s"}, 1);
}

QString StatisticsFormat::loadAverages(double one, double five, double fifteen) {
    const QLocale locale;
    return locale.toString(one, 'f', 2) + QStringLiteral(" / ") + locale.toString(five, 'f', 2) +
           QStringLiteral(" / ") + locale.toString(fifteen, 'f', 2);
}

QString StatisticsFormat::duration(double seconds, bool days) {
    // Negative, zero and non-finite spans all become 0, and leftover seconds are dropped, not
    // rounded. 273,900 s is 4565 minutes: with days, 3 days, 4 hr, 5 min; without, 76 hr, 5 min.
    const qint64 total = std::isfinite(seconds) && seconds > 0 ? qint64(seconds) / 60 : 0;
    const qint64 dayCount = days ? total / (24 * 60) : 0;
    const qint64 hours = (total - dayCount * 24 * 60) / 60;
    const qint64 minutes = total % 60;
    QStringList parts;
    if (dayCount > 0)
        parts.append(QLocale().toString(dayCount) + (dayCount == 1 ? QStringLiteral(" day") : QStringLiteral(" days")));
    if (hours > 0)
        parts.append(QLocale().toString(hours) + QStringLiteral(" hr"));
    // Zero minutes are written only when nothing else was, so the text is never empty.
    if (minutes > 0 || parts.isEmpty())
        parts.append(QLocale().toString(minutes) + QStringLiteral(" min"));
    return parts.join(QStringLiteral(", "));
}

QString StatisticsFormat::timeOfDay(const QDateTime& time) {
    // Asked every second by a live page; the format is worked out again only when the locale changes.
    // Main thread only, as the views that show it are.
    static std::optional<QLocale> formatLocale;
    static QString format;
    const QLocale locale;
    // The empty optional differs from every locale, so the first call fills the format too.
    if (formatLocale != locale) {
        format = locale.timeFormat(QLocale::ShortFormat);
        // Seconds are added after the minutes only if the locale's short format lacks them.
        if (!format.contains(QLatin1String("ss")))
            format.replace(QLatin1String("mm"), QLatin1String("mm:ss"));
        formatLocale = locale;
    }
    return locale.toString(time.toLocalTime().time(), format);
}

QString StatisticsFormat::measured(const QDateTime& time) {
    return QStringLiteral("Measured ") + timeOfDay(time);
}

QString StatisticsFormat::fixed(double value, int digits) {
    return QLocale().toString(value, 'f', digits);
}

QString StatisticsFormat::count(std::optional<quint64> value) {
    return value ? QLocale().toString(*value) : QStringLiteral("Unavailable");
}

} // namespace talvorn
