#pragma once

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
};

} // namespace talvorn
