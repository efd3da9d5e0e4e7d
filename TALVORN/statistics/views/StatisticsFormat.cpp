#include "TALVORN/statistics/views/StatisticsFormat.h"

#include <QLocale>
#include <cmath>

namespace talvorn {

namespace {

const QString emDash = QStringLiteral("\u2014");

// The number with at most `digits` fraction digits, trailing zeros dropped.
QString number(double value, int digits) {
    QString text = QLocale().toString(value, 'f', digits);
    const QString point = QLocale().decimalPoint();
    if (digits > 0 && text.contains(point)) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(point))
            text.chop(point.size());
    }
    return text;
}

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

} // namespace talvorn
