#pragma once

#include <QString>
#include <optional>
#include <utility>

namespace talvorn {

// A sum, a percentage of a number or a unit conversion typed as a query, as (value, description):
// "2+3*4" gives ("14", "2+3*4"), "15% of 80" ("12", "15 % of 80"), "10 km to mi" ("6.21371192 mi",
// "10 km in mi"). Nothing for anything else. Pure: callable from any thread.
std::optional<std::pair<QString, QString>> calculatorAnswer(const QString& query);

// The unit-conversion half of the calculator, for a lower-cased, trimmed query.
std::optional<std::pair<QString, QString>> convertUnits(const QString& query);

// Very large and very small numbers in "%.6g" form; others in the user's locale with grouping and at
// most 8 fraction digits.
QString formatAnswerNumber(double value);

} // namespace talvorn
