#pragma once

#include "platform/sensors/DriveHealthReader.h"
#include "platform/sensors/DrmGpuReader.h"
#include "platform/sensors/EnergyModelReader.h"
#include "platform/sensors/HardwarePreferences.h"
#include "platform/sensors/HardwareSnapshot.h"
#include "platform/sensors/HwmonSensorReader.h"

#include <QHash>
#include <QList>
#include <atomic>
#include <functional>
#include <optional>

namespace talvorn::platform {

// The hardware part of every statistics sample. Sensors are slow to read and some cost the machine
// (SMM calls, NVMe admin commands), so they are read at most every 5 seconds on external power and every
// 10 on battery, each drive's health at most every 300 seconds, and cached results are returned in
// between; graphics processors are read on every call. Spacing uses the uptime: a stored uptime later
// than the current one counts as due. Lives on the statistics sampler's serial executor.
class HardwareSampler final {
public:
    static constexpr double sensorSpacing = 5;
    static constexpr double sensorSpacingOnBattery = 10;
    static constexpr double healthSpacing = 300;
    static constexpr int maximumHealthReads = 64;
    // Energy readings below this are noise of an idle unit and left out.
    static constexpr double minimumEnergyWatts = 0.05;

    struct Readers {
        HwmonSensorReader sensors;
        DrmGpuReader gpus;
        DriveHealthReader drives;
    };
    struct Information {
        QList<DrmGpuReader::KnownName> gpus;
    };

    // `uptime`: seconds since boot, on the monotonic clock. `energy`: the energy counters, none in the
    // application (see EnergyModelReader).
    HardwareSampler(Readers readers, std::function<double()> uptime, EnergyModelReader::Bindings energy = {});

    // `drives`: the physical disks of the disk activity sample, none when there was no sample. `force`
    // bypasses every spacing rule and finds the sensors anew.
    HardwareSnapshot read(const std::optional<Information>& information, const std::optional<QList<DriveIdentity>>& drives,
                          const HardwarePreferences& preferences, bool force, bool onBattery,
                          const std::atomic_bool* cancelled = nullptr);

    const HwmonSensorReader& sensorReader() const { return m_readers.sensors; }

private:
    Readers m_readers;
    std::function<double()> m_uptime;
    EnergyModelReader m_energy;
    std::optional<SensorSnapshot> m_sensors;
    std::optional<double> m_sensorUptime;
    QHash<QString, DriveHealthReading> m_health;
    QHash<QString, double> m_healthUptime;
};

} // namespace talvorn::platform
