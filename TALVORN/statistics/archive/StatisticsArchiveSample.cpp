#include "TALVORN/statistics/archive/StatisticsArchiveSample.h"

#include "TALVORN/statistics/core/StatisticsSnapshot.h"

namespace talvorn {

std::optional<double> StatisticsArchiveSample::memoryPercent(quint64 physical, quint64 app, quint64 wired,
                                                             quint64 compressed) {
    if (physical == 0)
        return std::nullopt;
    quint64 used = 0;
    if (__builtin_add_overflow(app, wired, &used) || __builtin_add_overflow(used, compressed, &used))
        return std::nullopt;
    return double(used) / double(physical) * 100.0;
}

StatisticsArchiveSample StatisticsArchiveSample::from(const StatisticsSnapshot& snapshot,
                                                      const std::optional<QString>& diskID) {
    // The snapshot carries no network, memory or disk-activity readings yet; their metrics and labels stay
    // missing until it does, so `diskID` matches no device.
    Q_UNUSED(diskID);
    StatisticsArchiveSample sample;
    sample.capturedAt = snapshot.capturedAt;
    using M = StatisticsArchiveMetric;
    if (snapshot.cpu)
        sample[M::cpu] = (snapshot.cpu->user + snapshot.cpu->system) * 100.0;
    if (snapshot.battery && snapshot.battery->percentage)
        sample[M::battery] = double(*snapshot.battery->percentage);
    if (!snapshot.hardware)
        return sample;
    const platform::HardwareSnapshot& hardware = *snapshot.hardware;
    if (const auto gpu = hardware.selectedGPUReading()) {
        const QString label = gpu->name + QStringLiteral(" [") + QString::number(gpu->id) + QLatin1Char(']');
        sample.hardwareSources.insert(rawValue(M::gpu), label);
        sample.hardwareSources.insert(rawValue(M::gpuMemory), label);
        sample[M::gpu] = gpu->utilization;
        if (gpu->memoryUsed)
            sample[M::gpuMemory] = double(*gpu->memoryUsed);
    }
    const platform::SensorSnapshot& sensors = hardware.sensors;
    const qint64 age = sensors.capturedAt.isValid() && snapshot.capturedAt.isValid()
                           ? sensors.capturedAt.msecsTo(snapshot.capturedAt)
                           : -1;
    if (sensors.state != platform::HardwareReadState::available || age < 0 ||
        age > oldestSensorSeconds * 1000)
        return sample;
    if (const auto primary = hardware.primarySensor()) {
        sample.hardwareSources.insert(rawValue(M::temperature), QStringLiteral("SMC:") + primary->id);
        sample[M::temperature] = primary->value;
    }
    for (const platform::SensorReading& reading : sensors.values) {
        if (reading.id == QLatin1String("PSTR") && reading.unit == platform::SensorUnit::watts) {
            sample.hardwareSources.insert(rawValue(M::systemPower), QStringLiteral("SMC:PSTR"));
            sample[M::systemPower] = reading.value;
            break;
        }
    }
    if (!sensors.fans.isEmpty()) {
        const platform::FanReading& fan = sensors.fans.first();
        sample.hardwareSources.insert(rawValue(M::fan), QStringLiteral("SMC:F") + QString::number(fan.id) +
                                                            QStringLiteral("Ac"));
        sample[M::fan] = fan.rpm;
    }
    return sample;
}

} // namespace talvorn
