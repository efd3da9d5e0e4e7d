#pragma once

#include "platform/sysstats/StatisticsReads.h"

#include <atomic>

namespace talvorn::platform {

// Scripted statistics readings for tests: each read answers what the test set last and is counted.
// The sampler reads on its own thread; a test sets values only between reads.
class FakeStatisticsReads final : public StatisticsReads {
public:
    std::optional<QList<CPUTicks>> ticks;
    std::optional<MemoryMetrics> memory;
    std::optional<QList<NetworkCounter>> interfaces;
    std::optional<QString> primaryInterface;
    std::optional<QList<VolumeMetrics>> volumes;
    std::optional<MemoryPressure> pressure;
    std::optional<ThermalLevel> thermal;
    QList<double> loadAverages;
    SystemInformation information;
    std::optional<OwnUsage> ownUsage;
    bool lowPowerMode = false;
    std::optional<DiskCounters> disks;
    std::atomic_int informationReads = 0;
    std::atomic_int volumeReads = 0;
    std::atomic_int reads = 0;

    std::optional<QList<CPUTicks>> readProcessorTicks() override {
        ++reads;
        return ticks;
    }
    std::optional<MemoryMetrics> readMemoryMetrics() override { return memory; }
    std::optional<QList<NetworkCounter>> readNetworkCounters() override { return interfaces; }
    std::optional<QString> readPrimaryInterface() override { return primaryInterface; }
    std::optional<QList<VolumeMetrics>> readVolumes() override {
        ++volumeReads;
        return volumes;
    }
    std::optional<MemoryPressure> readMemoryPressure() override { return pressure; }
    std::optional<ThermalLevel> readThermalLevel() override { return thermal; }
    QList<double> readLoadAverages() override { return loadAverages; }
    SystemInformation readSystemInformation() override {
        ++informationReads;
        return information;
    }
    std::optional<OwnUsage> readOwnUsage() override { return ownUsage; }
    bool readLowPowerMode() override { return lowPowerMode; }
    std::optional<DiskCounters> readDiskCounters() override { return disks; }
};

} // namespace talvorn::platform
