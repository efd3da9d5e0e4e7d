/*
 * Scales a byte count by thousands, rounding at each unit before deciding whether to keep that
 * unit. The sign is set aside first and put back in front of the finished text.
 */
#include "TALVORN/kit/FileByteCount.h"
#include "TALVORN/kit/TrimmedNumber.h"

#include <array>
#include <cmath>

namespace talvorn {

QString fileByteCount(qint64 bytes, const QLocale& locale) {
    if (bytes == 0)
        return QStringLiteral("0 bytes");
    const bool negative = bytes < 0;
    // Converted before the sign is dropped, because the lowest qint64 has no positive counterpart.
    const double magnitude = std::fabs(double(bytes));
    const QString sign = negative ? locale.negativeSign() : QString();
    if (magnitude < 1000)
        return sign + locale.toString(qint64(magnitude)) + (magnitude == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
    struct Unit {
        const char* name;
        int decimals;
    };
    constexpr std::array<Unit, 6> units{{{"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}, {"EB", 2}}};
    double value = magnitude / 1000;
    size_t unit = 0;
    for (;;) {
        const double scale = std::pow(10.0, units[unit].decimals);
        // 999,999 bytes are 999.999 KB, which rounds to 1000, so the loop moves on and writes 1
        // MB.
        const double rounded = std::round(value * scale) / scale;
        if (rounded < 1000 || unit + 1 == units.size()) {
            const QString text = trimmedNumber(rounded, units[unit].decimals, locale);
            return sign + text + QLatin1Char(' ') + QLatin1String(units[unit].name);
        }
        // The unrounded value is carried on, so rounding is not applied twice.
        value /= 1000;
        ++unit;
    }
}

} // namespace talvorn
