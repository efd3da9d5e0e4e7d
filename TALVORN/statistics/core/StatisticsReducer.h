#pragma once

#include "TALVORN/statistics/core/RawStatisticsSample.h"
#include "TALVORN/statistics/core/StatisticsSnapshot.h"

#include <optional>

namespace talvorn {

// One point of the recent history. Points that share a segment number were measured without a gap;
// a chart joins points into one line only within one segment.
struct StatisticsHistoryPoint {
    quint64 id = 0;
    QDateTime time;
    std::optional<double> cpu;    // user + system, 0…1
    std::optional<double> memory; // used / physical, 0…1
    std::optional<double> received;
    std::optional<double> sent;
    std::optional<QString> interface;
    quint64 segment = 0;
    quint64 networkSegment = 0;
    std::optional<platform::HardwareSnapshot> hardware;
    std::optional<DiskActivitySnapshot> diskActivity;
};

// Turns raw samples into snapshots and history points. Rates need the previous sample: after a reset or
// a pause longer than the maximum gap the first sample starts new line segments and has no rate.
class StatisticsReducer final {
public:
    struct Result {
        StatisticsSnapshot snapshot;
        StatisticsHistoryPoint point;
    };

    // `preferredInterface` empty follows the sample's primary interface.
    Result reduce(const RawStatisticsSample& sample, const QString& preferredInterface, double maximumGap);
    // Forgets the previous sample; point ids keep counting.
    void reset();

private:
    std::optional<RawStatisticsSample> m_previous;
    std::optional<platform::NetworkCounter> m_previousInterface;
    quint64 m_sequence = 0;
    quint64 m_segment = 0;
    quint64 m_networkSegment = 0;
    DiskActivityReducer m_disks;
};

} // namespace talvorn
