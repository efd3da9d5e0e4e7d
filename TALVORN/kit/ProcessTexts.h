#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <QTime>
#include <functional>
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

// `font` for figures that change in place or stand in columns: digits of one width, so "11.1" is as
// wide as "88.8". Qt has no switch for a face's tabular figures, so a font whose digits differ in
// width (Cantarell, the GNOME interface face, among them) is replaced, at its size and weight, by the
// first installed face of a short list whose plain digits are of one width, and by the system's
// fixed-width face when none is. Answers are kept per font. Main thread.
QFont figureFont(const QFont& font);
// Whether every digit 0–9 of `font` advances by the same width.
bool hasEqualDigits(const QFont& font);
// figureFont's choice, for tests: `equalDigits` tells of a font's digits, `installed` names the
// families there are.
QFont chooseFigureFont(const QFont& font, const std::function<bool(const QFont&)>& equalDigits,
                       const QStringList& installed);

} // namespace talvorn
