#pragma once

namespace talvorn {

// A closed range of diary dates (seconds since 2001-01-01 UTC); `end` is never before `start`.
struct SleepDiagnosticInterval {
    double start = 0;
    double end = 0;

    bool contains(double date) const { return date >= start && date <= end; }
    friend bool operator==(const SleepDiagnosticInterval&, const SleepDiagnosticInterval&) = default;
};

} // namespace talvorn
