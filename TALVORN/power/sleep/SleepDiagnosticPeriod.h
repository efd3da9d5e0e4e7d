#pragma once

#include "TALVORN/power/sleep/SleepDiagnosticInterval.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <optional>

namespace talvorn {

// The four views of the sleep diary, in the order the pages offer them.
enum class SleepDiagnosticPeriod { today, lastNight, week, all };

namespace sleepperiod {

inline constexpr SleepDiagnosticPeriod all[] = {SleepDiagnosticPeriod::today,
                                                SleepDiagnosticPeriod::lastNight, SleepDiagnosticPeriod::week,
                                                SleepDiagnosticPeriod::all};

// "Today", "Last Night", "Last 7 Days", "All Saved".
QString rawValue(SleepDiagnosticPeriod period);
std::optional<SleepDiagnosticPeriod> fromRawValue(const QString& text);

// The dates the period covers at `now` in `zone`. Last night runs from 18:00 the day before to the
// earlier of 10:00 today and now; a wall time a daylight-saving change skips moves on to the next time
// that exists, one that occurs twice takes its first occurrence. The end is never before the start.
SleepDiagnosticInterval interval(SleepDiagnosticPeriod period, const QDateTime& now, const QTimeZone& zone);

} // namespace sleepperiod
} // namespace talvorn
