#pragma once

#include "platform/sysstats/DiskCounters.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <optional>

namespace talvorn {

namespace platform {
class StatisticsReads;
}

using DiskActivityCounter = platform::DiskCounter;

// The physical disks' cumulative counters at one moment, on the uptime clock rates are measured on.
struct DiskActivitySample {
    QDateTime capturedAt;
    double uptime = 0;
    QList<DiskActivityCounter> devices;
    int unclassifiedDevices = 0;
    bool isTruncated = false;

    // The counters now; none when the block layer's statistics cannot be read.
    static std::optional<DiskActivitySample> capture(platform::StatisticsReads& reads, double uptime);
};

// One disk's rates since the previous sample; a rate is absent where there is nothing to compare with.
// Lines join only within one read or write segment number.
struct DiskActivityMetric {
    DiskActivityCounter counter;
    std::optional<double> read;
    std::optional<double> write;
    quint64 readSegment = 0;
    quint64 writeSegment = 0;
};

struct DiskActivitySnapshot {
    QDateTime capturedAt;
    QList<DiskActivityMetric> devices;
    int unclassifiedDevices = 0;
    bool isTruncated = false;

    // Every disk of every snapshot given, oldest first, as CSV text ending in CR LF.
    static QString csvText(const QList<DiskActivitySnapshot>& snapshots);
};

// Rates from consecutive samples. A disk's rate needs the previous sample within the maximum gap and
// counters that did not go down; a disk whose rate cannot be measured starts new segments.
class DiskActivityReducer final {
public:
    std::optional<DiskActivitySnapshot> reduce(const std::optional<DiskActivitySample>& sample, double maximumGap);
    // Forgets the counters, the uptime and each disk's segments; segment numbers keep counting.
    void reset();

private:
    QHash<QString, DiskActivityCounter> m_previous;
    std::optional<double> m_previousUptime;
    QHash<QString, std::pair<quint64, quint64>> m_segments;
    quint64 m_nextSegment = 0;
};

} // namespace talvorn
