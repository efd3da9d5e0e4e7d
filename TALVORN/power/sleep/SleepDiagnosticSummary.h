#pragma once

#include <QtGlobal>
#include <optional>

namespace talvorn {

// What one period of the sleep diary adds up to.
struct SleepDiagnosticSummary {
    qint64 wakes = 0;
    // Seconds covered by completed keep-awake sessions, overlaps counted once.
    double keptAwake = 0;
    // Seconds between paired sleep requests and wakes.
    double asleep = 0;
    // The last minus the first battery percentage of the period; none with fewer than two.
    std::optional<qint64> batteryChange;

    friend bool operator==(const SleepDiagnosticSummary&, const SleepDiagnosticSummary&) = default;
};

} // namespace talvorn
