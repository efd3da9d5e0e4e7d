#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace talvorn {

// Numbers in exports: exactly three fraction digits, "." and no grouping whatever the user's locale;
// the empty text for a missing or non-finite value.
QString formatExportNumber(std::optional<double> value);
// A fraction as a whole percentage in the user's locale (0.87 gives "87%"); "—" when missing or not
// finite.
QString formatPercent(std::optional<double> fraction);
// Powers of 1024 (KiB, MiB …) or of 1000 (kB, MB …).
enum class ByteUnitBase { binary, decimal };

// "12.5 MiB/s" in the user's locale with at most one fraction digit; with `bits` always powers of 1000
// of bits per second ("10 Mbit/s"). "—" when missing, not finite or negative.
QString formatDataRate(std::optional<double> bytesPerSecond, ByteUnitBase base, bool bits);
// "1.25 GiB" in the user's locale with at most two fraction digits; "Unavailable" when missing.
QString formatByteCount(std::optional<quint64> bytes, ByteUnitBase base);

// One text field of a statistics CSV: in double quotes with inner quotes doubled, and an apostrophe in
// front of a leading "=", "+", "-", "@", tab or carriage return so spreadsheets take it for no formula.
QString csvField(const std::optional<QString>& text);
// A time in UTC as "2025-03-01T12:05:00Z", whatever the user's locale.
QString csvTimestamp(const QDateTime& time);

} // namespace talvorn
