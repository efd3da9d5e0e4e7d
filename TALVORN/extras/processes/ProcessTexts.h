#pragma once

#include <QString>
#include <QTime>
#include <optional>

namespace talvorn {

// A fraction as a percentage with exactly `fractionDigits` fraction digits in the user's current
// locale, by ICU's percent pattern ("12.5%" in English, "12,5 %" in German); 1.0 is 100%.
QString localePercent(double fraction, int fractionDigits);
// A time of day alone in the locale's medium style, with seconds ("10:42:17 AM" in American English).
QString localeTimeOfDay(const QTime& time);
// Memory: up to two fraction digits, a space and B, KiB … EiB (powers of 1024).
QString processMemoryText(quint64 bytes);
// A rate: up to one fraction digit, a space and B/s, KiB/s … TiB/s; "—" when missing, negative or
// not finite.
QString processRateText(std::optional<double> bytesPerSecond);

} // namespace talvorn
