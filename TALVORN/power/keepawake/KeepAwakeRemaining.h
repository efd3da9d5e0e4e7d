#pragma once

#include <QDateTime>
#include <QString>
#include <optional>
#include <span>

namespace talvorn {

// The time until the last keep-awake session ends, from the sessions' end times (none for a session
// that runs until it is ended). Every view that shows the keep-awake time left goes through these two,
// so the sidebar, the tiles and the panel always agree.

// Seconds until the last session ends; none without sessions or while any session has no end. A session
// whose end has passed but which is still listed counts as 0.
std::optional<double> keepAwakeRemaining(std::span<const std::optional<QDateTime>> endTimes,
                                         const QDateTime& now);

// "On" when keepAwakeRemaining is none; else the time rounded up to whole minutes, as "50m" below an
// hour and "1h 02m" from an hour on. Anything below one second reads "0m".
QString keepAwakeRemainingText(std::span<const std::optional<QDateTime>> endTimes, const QDateTime& now);

} // namespace talvorn
