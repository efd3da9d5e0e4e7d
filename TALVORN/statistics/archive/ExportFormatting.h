#pragma once

#include <QString>
#include <optional>

namespace talvorn {

// Numbers in exports: exactly three fraction digits, "." and no grouping whatever the user's locale;
// the empty text for a missing or non-finite value.
QString formatExportNumber(std::optional<double> value);
// A fraction as a whole percentage in the user's locale (0.87 gives "87%"); "—" when missing or not
// finite.
QString formatPercent(std::optional<double> fraction);

} // namespace talvorn
