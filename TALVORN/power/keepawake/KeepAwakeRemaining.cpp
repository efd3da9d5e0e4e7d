/*
 * Finds the latest end among the sessions, and words it as a short text for display.
 */
#include "TALVORN/power/keepawake/KeepAwakeRemaining.h"

#include <algorithm>
#include <cmath>

namespace talvorn {

std::optional<double> keepAwakeRemaining(std::span<const std::optional<QDateTime>> endTimes,
                                         const QDateTime& now) {
    if (endTimes.empty())
        return std::nullopt;
    double latest = 0;
    for (const std::optional<QDateTime>& end : endTimes) {
        // One session without an end makes the whole answer open-ended, whatever the others say.
        if (!end)
            return std::nullopt;
        latest = std::max(latest, std::max(0.0, static_cast<double>(now.msecsTo(*end)) / 1000.0));
    }
    return latest;
}

QString keepAwakeRemainingText(std::span<const std::optional<QDateTime>> endTimes, const QDateTime& now) {
    const std::optional<double> remaining = keepAwakeRemaining(endTimes, now);
    if (!remaining)
        return QStringLiteral("On");
    // Taking off a second before the floor rounds up: 60 s gives 1, 61 s gives 2, and 0.5 s gives
    // -1 + 1 = 0.
    const qint64 minutes = *remaining > 0 ? static_cast<qint64>(std::floor((*remaining - 1) / 60)) + 1 : 0;
    if (minutes < 60)
        return QStringLiteral("%1m").arg(minutes);
    return QStringLiteral("%1h %2m").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

} // namespace talvorn
