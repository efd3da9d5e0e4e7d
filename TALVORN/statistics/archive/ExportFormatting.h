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
// One text field of a statistics CSV: in double quotes with inner quotes doubled, and an apostrophe in
// front of a leading "=", "+", "-", "@", tab or carriage return so spreadsheets take it for no formula.
QString csvField(const std::optional<QString>& text);
// A time in UTC as "2025-03-01T12:05:00Z", whatever the user's locale.
QString csvTimestamp(const QDateTime& time);

} // namespace talvorn
