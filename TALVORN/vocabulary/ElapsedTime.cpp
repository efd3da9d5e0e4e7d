/*
 * Turns seconds into clock text, padding the fields after the first to two digits.
 */
#include "TALVORN/vocabulary/ElapsedTime.h"

#include <cmath>

namespace talvorn {

QString formatElapsedTime(double seconds) {
    // NaN needs its own test: it compares false with 0, and casting it to an integer is undefined.
    const qint64 whole = (std::isnan(seconds) || seconds < 0) ? 0 : static_cast<qint64>(seconds);
    const qint64 minutes = whole / 60 % 60;
    const qint64 rest = whole % 60;
    // 65.9 gives "1:05"; 3725 gives "1:02:05".
    if (whole < 3600)
        return QStringLiteral("%1:%2").arg(whole / 60).arg(rest, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2:%3")
        .arg(whole / 3600)
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(rest, 2, 10, QLatin1Char('0'));
}

} // namespace talvorn
