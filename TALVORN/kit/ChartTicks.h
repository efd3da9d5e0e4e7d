#pragma once

#include <QDateTime>
#include <QList>

namespace talvorn {

// Where a chart's axes put their marks: round values and round times, about a desired number of
// intervals apart. Never more than 64 marks, whatever the input.
class ChartTicks final {
public:
    static constexpr int maximumCount = 64;

    ChartTicks() = delete;

    // Multiples of 1, 2 or 5 × 10^k from `lower` to `upper` (both included when they fall on a step).
    // An empty range gives only `lower`; a range with an end that is not finite gives no marks.
    static QList<double> values(double lower, double upper, int desired);
    // Times at a round step (1 second up to weeks) from `from` to `to`, aligned to the local clock (whole
    // minutes, hours, midnights). Equal times give that time; invalid times give no marks.
    static QList<QDateTime> times(const QDateTime& from, const QDateTime& to, int desired);
    // The step `values` uses for a span, or 0 when the span is empty or not finite.
    static double valueStep(double span, int desired);
};

} // namespace talvorn
