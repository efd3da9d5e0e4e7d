/*
 * Turns optional measurements, texts and times into strings for display or export. Display figures
 * follow the user's locale, while the export number, the CSV field and the timestamp have a fixed
 * form. The rate and byte-count formatters divide by their base until the value drops below it or
 * the unit names run out, then share localeNumber() for the digits.
 */
#include "TALVORN/kit/ExportFormatting.h"
#include "TALVORN/kit/TrimmedNumber.h"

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

namespace {

QString localeNumber(double value, int digits) { return trimmedNumber(value, digits); }

} // namespace

QString formatDataRate(std::optional<double> bytesPerSecond, ByteUnitBase base, bool bits) {
    static const char* const bitNames[] = {"bit/s", "kbit/s", "Mbit/s", "Gbit/s", "Tbit/s"};
    static const char* const binaryNames[] = {"B/s", "KiB/s", "MiB/s", "GiB/s", "TiB/s"};
    static const char* const decimalNames[] = {"B/s", "kB/s", "MB/s", "GB/s", "TB/s"};
    if (!bytesPerSecond || !std::isfinite(*bytesPerSecond) || *bytesPerSecond < 0)
        return QStringLiteral("—");
    // `bits` wins over `base`: both the names and the divisor ignore `base` once it is set.
    const char* const* names = bits ? bitNames : base == ByteUnitBase::binary ? binaryNames : decimalNames;
    const double divisor = !bits && base == ByteUnitBase::binary ? 1024.0 : 1000.0;
    // 1,250,000 bytes per second become 10,000,000 bits, which two divisions by 1000 turn into 10
    // Mbit/s.
    double x = *bytesPerSecond * (bits ? 8.0 : 1.0);
    // A finite rate near the top of the double range can overflow to infinity when multiplied by
    // 8.
    if (!std::isfinite(x))
        return QStringLiteral("—");
    int index = 0;
    // Index 4 is the last name, so larger rates stay in tera units with a growing figure.
    while (x >= divisor && index < 4) {
        x /= divisor;
        ++index;
    }
    return localeNumber(x, 1) + QLatin1Char(' ') + QLatin1String(names[index]);
}

QString formatByteCount(std::optional<quint64> bytes, ByteUnitBase base) {
    static const char* const binaryNames[] = {"B", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    static const char* const decimalNames[] = {"B", "kB", "MB", "GB", "TB", "PB", "EB"};
    if (!bytes)
        return QStringLiteral("Unavailable");
    const double divisor = base == ByteUnitBase::binary ? 1024.0 : 1000.0;
    double x = double(*bytes);
    int index = 0;
    // Six divisions are enough: the largest quint64 is about 16 EiB or 18.4 EB.
    while (x >= divisor && index < 6) {
        x /= divisor;
        ++index;
    }
    return localeNumber(x, 2) + QLatin1Char(' ') +
           QLatin1String(base == ByteUnitBase::binary ? binaryNames[index] : decimalNames[index]);
}

QString csvField(const std::optional<QString>& text) {
    QString field = text.value_or(QString());
    if (!field.isEmpty()) {
        const QChar first = field.front();
        if (first == QLatin1Char('=') || first == QLatin1Char('+') || first == QLatin1Char('-') ||
            first == QLatin1Char('@') || first == QLatin1Char('\t') || first == QLatin1Char('\r'))
            field.prepend(QLatin1Char('\''));
    }
    // Only inner quotes are doubled, so this must happen before the outer pair is added. A missing
    // text and an empty one both end up as two quotes.
    field.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + field + QLatin1Char('"');
}

QString csvTimestamp(const QDateTime& time) {
    // The "Z" is plain text, so the time must be converted first: 14:05 at UTC+2 is written as
    // 12:05:00Z.
    return time.toTimeZone(QTimeZone::utc()).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
}

} // namespace talvorn
