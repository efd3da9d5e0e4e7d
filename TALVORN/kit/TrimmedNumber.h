#pragma once

#include <QLocale>
#include <QString>

namespace talvorn {

// A number in `locale` with at most `digits` fraction digits, its trailing zeros and a bare separator
// dropped: "2.5", "3", "1,204.75". The zeros are the locale's own, so digits other than 0–9 trim alike.
QString trimmedNumber(double value, int digits, const QLocale& locale = QLocale());

} // namespace talvorn
