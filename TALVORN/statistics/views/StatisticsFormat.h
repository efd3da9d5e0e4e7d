#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace talvorn {

// The dashboard's numbers as a user reads them, in the current locale.
struct StatisticsFormat {
    // "binary" counts in 1024s (KiB, MiB …), anything else in 1000s (kB, MB …); 0 to 2 fraction
    // digits; "Unavailable" when absent.
    static QString byteCount(std::optional<quint64> bytes, const QString& units);
    // Bytes per second, or bits per second in 1000s when `bits`; 0 or 1 fraction digit; "—" when
    // absent, negative or not finite.
    static QString dataRate(std::optional<double> bytesPerSecond, const QString& units, bool bits);
    // Two fraction digits each, joined by " / ".
    static QString loadAverages(double one, double five, double fifteen);
    // A span in abbreviated units, zero units left out: "2 hr, 15 min", "3 days, 4 hr, 5 min"; days only
    // when `days`. A span under a minute reads "0 min".
    static QString duration(double seconds, bool days);
    // "Measured " and the time of day with seconds, no date, in the user's locale.
    static QString measured(const QDateTime& time);
    // The time of day with seconds: "3:04:05 PM", "15:04:05".
    static QString timeOfDay(const QDateTime& time);
    // The value with exactly `digits` fraction digits in the user's locale.
    static QString fixed(double value, int digits);
    // A count with the locale's grouping, or "Unavailable".
    static QString count(std::optional<quint64> value);
};

} // namespace talvorn
