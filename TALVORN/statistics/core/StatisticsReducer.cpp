#include "TALVORN/statistics/core/StatisticsReducer.h"

namespace talvorn {

StatisticsReducer::Result StatisticsReducer::reduce(const RawStatisticsSample& sample, double maximumGap) {
    const bool continuous = m_previous && sample.uptime > m_previous->uptime && sample.uptime - m_previous->uptime <= maximumGap;
    if (m_previous && !continuous)
        ++m_segment;
    Result result;
    StatisticsSnapshot& snapshot = result.snapshot;
    snapshot.capturedAt = sample.capturedAt;
    if (continuous)
        snapshot.cpu = CPULoad::between(m_previous->cpu, sample.cpu);
    snapshot.cpuAvailable = sample.cpu && !sample.cpu->isEmpty();
    snapshot.volumes = sample.volumes;
    snapshot.volumesCapturedAt = sample.volumesCapturedAt;
    snapshot.system = sample.system;
    snapshot.battery = sample.battery;
    snapshot.hardware = sample.hardware;
    StatisticsHistoryPoint& point = result.point;
    point.id = m_nextPoint++;
    point.time = sample.capturedAt;
    if (snapshot.cpu)
        point.cpu = snapshot.cpu->user + snapshot.cpu->system;
    point.segment = m_segment;
    point.hardware = sample.hardware;
    m_previous = sample;
    return result;
}

void StatisticsReducer::reset() {
    m_previous.reset();
    ++m_segment;
}

} // namespace talvorn
