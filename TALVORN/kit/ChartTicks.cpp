/*
 * Picks round axis marks for numbers and for times. Both paths derive a step from the span and the
 * desired number of intervals, move the first mark up to a multiple of that step, then walk
 * upwards until they pass the end or reach maximumCount. No state is kept between calls.
 */
#include "TALVORN/kit/ChartTicks.h"

#include <QTimeZone>
#include <algorithm>
#include <array>
#include <cmath>

namespace talvorn {

// Rounds the raw interval up to a round one, so the marks come out no denser than asked. For a
// span of 100 and 4 desired, rough is 25, magnitude 10 and residual 2.5, which becomes 5 and gives
// a step of 50.
double ChartTicks::valueStep(double span, int desired) {
    if (!std::isfinite(span) || span <= 0)
        return 0;
    const double rough = span / std::max(1, desired);
    const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
    if (!std::isfinite(magnitude) || magnitude <= 0)
        return 0;
    const double residual = rough / magnitude;
    const double nice = residual <= 1 ? 1 : residual <= 2 ? 2 : residual <= 5 ? 5 : 10;
    return nice * magnitude;
}

QList<double> ChartTicks::values(double lower, double upper, int desired) {
    QList<double> ticks;
    if (!std::isfinite(lower) || !std::isfinite(upper))
        return ticks;
    const double span = upper - lower;
    // Halves keep the span finite for ranges across most of the double range.
    const double step =
        std::isfinite(span) ? valueStep(span, desired) : 2 * valueStep(upper / 2 - lower / 2, desired);
    if (!std::isfinite(step) || step <= 0 || upper <= lower) {
        ticks << lower;
        return ticks;
    }
    // Counts in steps, not in axis units. The small slack keeps a lower end that lies on a step: a
    // quotient of 3.0000000000000004 must give 3, not 4.
    const double first = std::ceil(lower / step - 1e-9);
    for (int i = 0; i < maximumCount; ++i) {
        // Multiplying the index, rather than adding the step repeatedly, keeps rounding errors
        // from piling up along the axis.
        const double value = (first + i) * step;
        if (value > upper + step * 1e-9)
            break;
        // Round away binary noise such as 0.30000000000000004.
        ticks << (std::abs(value) < step * 1e-9 ? 0.0 : value);
    }
    return ticks;
}

QList<QDateTime> ChartTicks::times(const QDateTime& from, const QDateTime& to, int desired) {
    QList<QDateTime> ticks;
    if (!from.isValid() || !to.isValid())
        return ticks;
    const QDateTime start = std::min(from, to);
    const QDateTime end = std::max(from, to);
    const qint64 span = start.secsTo(end);
    if (span <= 0) {
        ticks << start;
        return ticks;
    }
    static constexpr std::array<qint64, 21> steps = {1,     2,     5,     10,    15,     30,     60,
                                                     120,   300,   600,   900,   1800,   3600,   7200,
                                                     10800, 21600, 43200, 86400, 172800, 604800, 1209600};
    const qint64 wanted = std::max(1, desired);
    qint64 step = steps.back();
    for (qint64 candidate : steps) {
        // Whole division, smallest step first: an hour with 4 desired rejects 600 (6 intervals)
        // and takes 900.
        if (span / candidate <= wanted) {
            step = candidate;
            break;
        }
    }
    while (span / step > wanted)
        step *= 2;

    // Align to the local clock: steps of an hour and more fall on whole local hours and midnights.
    const qint64 offset = start.offsetFromUtc();
    const qint64 local = start.toSecsSinceEpoch() + offset;
    // Rounds up to a multiple of the step in local seconds, so 10:07 with a 900 second step starts
    // at 10:15. Division truncates towards zero, so a negative local time is already rounded up
    // and skips the correction.
    qint64 first = local / step * step;
    if (first < local)
        first += step;
    for (int i = 0; i < maximumCount; ++i) {
        const QDateTime tick = QDateTime::fromSecsSinceEpoch(first + i * step - offset, start.timeZone());
        if (tick > end)
            break;
        ticks << tick;
    }
    return ticks;
}

} // namespace talvorn
