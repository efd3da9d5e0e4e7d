#pragma once

#include "TALVORN/statistics/core/RawStatisticsSample.h"
#include "TALVORN/statistics/core/StatisticsSnapshot.h"

#include <optional>

namespace talvorn {

// One point of the recent history.
struct StatisticsHistoryPoint {
    quint64 id = 0;
    QDateTime time;
    std::optional<double> cpu; // user + system, 0…1
    quint64 segment = 0;
    std::optional<platform::HardwareSnapshot> hardware;
};

// Turns raw samples into snapshots and history points. Rates need the previous sample: after a reset or
// a pause longer than the maximum gap the first sample starts a new line segment and has no rate.
class StatisticsReducer final {
public:
    struct Result {
        StatisticsSnapshot snapshot;
        StatisticsHistoryPoint point;
    };

    Result reduce(const RawStatisticsSample& sample, double maximumGap);
    void reset();

private:
    std::optional<RawStatisticsSample> m_previous;
    quint64 m_segment = 0;
    quint64 m_nextPoint = 1;
};

} // namespace talvorn
