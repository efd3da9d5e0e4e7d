#pragma once

#include "platform/sysstats/DiskCounters.h"
#include "platform/sysstats/StatisticsRecords.h"
#include "platform/sysstats/SystemInformation.h"

#include <QList>
#include <QString>
#include <optional>

namespace talvorn::platform {

// The machine's counters as the statistics and the keep-awake conditions read them. Every call
// blocks on files or a socket; one caller thread at a time (the sampler's), never the main thread.
// A read that fails is absent, never a partial list.
class StatisticsReads {
public:
    virtual ~StatisticsReads() = default;

    // One entry per online processor, in the kernel's order.
    virtual std::optional<QList<CPUTicks>> readProcessorTicks() = 0;
    virtual std::optional<MemoryMetrics> readMemoryMetrics() = 0;
    // Interfaces up, running and not loopback, by name; an empty list is a read that found none.
    virtual std::optional<QList<NetworkCounter>> readNetworkCounters() = 0;
    // The interface the default route leaves by.
    virtual std::optional<QString> readPrimaryInterface() = 0;
    // Local volumes the user sees, by path. A volume whose space could not be read in time keeps the
    // value of its last read, or is left out without one.
    virtual std::optional<QList<VolumeMetrics>> readVolumes() = 0;
    virtual std::optional<MemoryPressure> readMemoryPressure() = 0;
    // Absent on a machine without thermal zones.
    virtual std::optional<ThermalLevel> readThermalLevel() = 0;
    // 1, 5 and 15 minutes; empty when unreadable.
    virtual QList<double> readLoadAverages() = 0;
    // The machine's model, processors, system and graphics processors; what cannot be read is absent.
    virtual SystemInformation readSystemInformation() = 0;
    // The process's own cumulative usage; absent when any part of it cannot be read.
    virtual std::optional<OwnUsage> readOwnUsage() = 0;
    // The physical disks' transfer counters; absent when the block layer's statistics cannot be read.
    virtual std::optional<DiskCounters> readDiskCounters() = 0;
    // The system runs in its power-saving profile, as the power-profile service or, without one, the
    // firmware's platform profile says.
    virtual bool readLowPowerMode() = 0;
};

} // namespace talvorn::platform
