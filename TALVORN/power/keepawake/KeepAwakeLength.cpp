/*
 * Checks a requested session length by reducing a duration or an end date to seconds and testing
 * one range.
 */
#include "TALVORN/power/keepawake/KeepAwakeLength.h"

#include <cmath>

namespace talvorn {

std::optional<QString> KeepAwakeLength::validationMessage(const QDateTime& now) const {
    double seconds = 0;
    if (std::holds_alternative<Indefinitely>(value))
        return std::nullopt;
    if (const auto* duration = std::get_if<Duration>(&value))
        seconds = duration->seconds;
    else
        seconds = double(now.msecsTo(std::get<Until>(value).date)) / 1000.0;
    // An end date equal to `now`, or an invalid one, counts as 0 seconds and is refused.
    if (std::isfinite(seconds) && seconds > 0 && seconds <= longestSeconds)
        return std::nullopt;
    return QStringLiteral("Choose a future end time or a duration of up to 7 days.");
}

} // namespace talvorn
