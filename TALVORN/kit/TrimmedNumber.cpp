/*
 * Formats with a fixed number of fraction digits, then chops the surplus from the end.
 */
#include "TALVORN/kit/TrimmedNumber.h"

namespace talvorn {

QString trimmedNumber(double value, int digits, const QLocale& locale) {
    QString text = locale.toString(value, 'f', digits);
    const QString point = locale.decimalPoint();
    // Without a separator the zeros belong to the integer: 100 stays "100", while 2.50 becomes
    // "2.5".
    if (digits > 0 && text.contains(point)) {
        const QString zero = locale.zeroDigit();
        while (text.endsWith(zero))
            text.chop(zero.size());
        if (text.endsWith(point))
            text.chop(point.size());
    }
    return text;
}

} // namespace talvorn
