/*
 * Links each diary view to its label and to the range of dates it covers. Ranges are built from
 * calendar days and wall times in the given zone, then converted to diary seconds, with a fallback
 * wherever a wall time cannot be resolved. Labels are looked up by comparing against the forward
 * mapping, so both directions stay in step.
 */
#include "TALVORN/power/sleep/SleepDiagnosticPeriod.h"

#include "TALVORN/power/rules/LocalTimeResolver.h"
#include "TALVORN/power/sleep/SleepDiagnosticEvent.h"

#include <algorithm>
#include <limits>

namespace talvorn::sleepperiod {

QString rawValue(SleepDiagnosticPeriod period) {
    switch (period) {
    case SleepDiagnosticPeriod::today:
        return QStringLiteral("Today");
    case SleepDiagnosticPeriod::lastNight:
        return QStringLiteral("Last Night");
    case SleepDiagnosticPeriod::week:
        return QStringLiteral("Last 7 Days");
    case SleepDiagnosticPeriod::all:
        return QStringLiteral("All Saved");
    }
    return {};
}

std::optional<SleepDiagnosticPeriod> fromRawValue(const QString& text) {
    for (const SleepDiagnosticPeriod period : all)
        if (rawValue(period) == text)
            return period;
    return std::nullopt;
}

SleepDiagnosticInterval interval(SleepDiagnosticPeriod period, const QDateTime& now, const QTimeZone& zone) {
    const double end = SleepDiagnosticEvent::dateFrom(now);
    const QDate today = now.toTimeZone(zone).date();
    const auto startOfToday = LocalTimeResolver::resolve(today, QTime(0, 0), zone);
    // Without a resolvable midnight, today shrinks to the single moment now.
    const double todayStart = startOfToday ? SleepDiagnosticEvent::dateFrom(*startOfToday) : end;
    SleepDiagnosticInterval range{end, end};
    switch (period) {
    case SleepDiagnosticPeriod::today:
        range = {todayStart, end};
        break;
    case SleepDiagnosticPeriod::lastNight: {
        const QDate yesterday = today.addDays(-1);
        double start = todayStart;
        // The start falls back from 18:00 yesterday to yesterday's midnight, then to the start of
        // today.
        if (const auto evening = LocalTimeResolver::resolve(yesterday, QTime(18, 0), zone))
            start = SleepDiagnosticEvent::dateFrom(*evening);
        else if (const auto dayBefore = LocalTimeResolver::resolve(yesterday, QTime(0, 0), zone))
            start = SleepDiagnosticEvent::dateFrom(*dayBefore);
        const auto morning = LocalTimeResolver::resolve(today, QTime(10, 0), zone);
        const double morningEnd = morning ? SleepDiagnosticEvent::dateFrom(*morning) : todayStart;
        // At 08:00 the range ends at 08:00; at 15:00 it ends at 10:00.
        range = {start, std::min(morningEnd, end)};
        break;
    }
    case SleepDiagnosticPeriod::week: {
        const QDateTime local = now.toTimeZone(zone);
        // Seven calendar days back at the same wall time, so a one-hour clock change makes the
        // range 167 or 169 hours long.
        const auto weekAgo = LocalTimeResolver::resolve(local.date().addDays(-7), local.time(), zone);
        range = {weekAgo ? SleepDiagnosticEvent::dateFrom(*weekAgo) : todayStart, end};
        break;
    }
    case SleepDiagnosticPeriod::all:
        // lowest() is the most negative double; min() is a tiny positive one and would shut out
        // dates before 2001.
        range = {std::numeric_limits<double>::lowest(), end};
        break;
    }
    // Keeps the interval's ordering rule whichever fallback was taken; a reversed range collapses
    // to its start.
    range.end = std::max(range.end, range.start);
    return range;
}

} // namespace talvorn::sleepperiod
