/*
 * Flattens a statistics snapshot into one optional value per archive metric plus the labels of the
 * sources behind them. from() walks the snapshot's optional parts and leaves a metric unset where
 * its part is missing. It returns early twice: without hardware data, and when the sensor readings
 * are unusable, in which case the GPU values taken before are kept. The labels matter beyond
 * display, because the reducer closes its open point when one of them changes.
 */
#include "TALVORN/statistics/archive/StatisticsArchiveSample.h"

#include "TALVORN/statistics/core/StatisticsSnapshot.h"

namespace talvorn {

QString StatisticsArchiveSample::sensorSource(const platform::SensorReading& reading) {
    return QStringLiteral("hwmon:") + reading.name;
}

// Fan ids count from zero here and places from one, so id 0 becomes "hwmon:Fan 1".
QString StatisticsArchiveSample::fanSource(const platform::FanReading& fan) {
    return QStringLiteral("hwmon:Fan ") + QString::number(fan.id + 1);
}

// Returns a pointer into sensors.values, valid only while that list lives unchanged. The scan goes
// on after the first watts reading, since a later "PSTR" still wins over it.
const platform::SensorReading* StatisticsArchiveSample::systemPowerReading(const platform::SensorSnapshot& sensors) {
    // A Mac's SMC, read through applesmc, keeps its whole-machine key; elsewhere the first power channel
    // any chip reports is the nearest to a system draw hwmon offers.
    const platform::SensorReading* first = nullptr;
    for (const platform::SensorReading& reading : sensors.values) {
        if (reading.unit != platform::SensorUnit::watts)
            continue;
        if (reading.id == QLatin1String("PSTR"))
            return &reading;
        if (!first)
            first = &reading;
    }
    return first;
}

// With 16 GiB physical and 4, 2 and 2 GiB in use the result is 50. The result is not capped at
// 100; zero physical memory or a sum that does not fit 64 bits gives no value.
std::optional<double> StatisticsArchiveSample::memoryPercent(quint64 physical, quint64 app, quint64 wired,
                                                             quint64 compressed) {
    if (physical == 0)
        return std::nullopt;
    quint64 used = 0;
    // The builtin returns true when the sum wraps, and the second addition runs only if the first
    // one fitted.
    if (__builtin_add_overflow(app, wired, &used) || __builtin_add_overflow(used, compressed, &used))
        return std::nullopt;
    return double(used) / double(physical) * 100.0;
}

StatisticsArchiveSample StatisticsArchiveSample::from(const StatisticsSnapshot& snapshot,
                                                      const std::optional<QString>& diskID) {
    StatisticsArchiveSample sample;
    sample.capturedAt = snapshot.capturedAt;
    using M = StatisticsArchiveMetric;
    // User and system are fractions of one: 0.25 and 0.10 are stored as 35 percent.
    if (snapshot.cpu)
        sample[M::cpu] = (snapshot.cpu->user + snapshot.cpu->system) * 100.0;
    if (snapshot.memory) {
        const platform::MemoryMetrics& memory = *snapshot.memory;
        sample[M::memory] = memoryPercent(memory.physical, memory.app, memory.wired, memory.compressed);
    }
    // The sources are shown and exported as they are: the names a user knows the interface and the disk by.
    if (snapshot.interface)
        sample.network = snapshot.interface->name;
    if (snapshot.network) {
        sample[M::receive] = snapshot.network->received;
        sample[M::send] = snapshot.network->sent;
    }
    // If no disk is chosen, or the chosen one is not among the devices, the disk label stays unset
    // along with both rates.
    if (diskID && snapshot.diskActivity) {
        for (const DiskActivityMetric& device : snapshot.diskActivity->devices) {
            if (device.counter.id != *diskID)
                continue;
            sample.disk = device.counter.name.isEmpty() ? device.counter.bsdName : device.counter.name;
            sample[M::read] = device.read;
            sample[M::write] = device.write;
            break;
        }
    }
    if (snapshot.battery && snapshot.battery->percentage)
        sample[M::battery] = double(*snapshot.battery->percentage);
    if (!snapshot.hardware)
        return sample;
    const platform::HardwareSnapshot& hardware = *snapshot.hardware;
    if (const auto gpu = hardware.selectedGPUReading()) {
        const QString label = gpu->name + QStringLiteral(" [") + QString::number(gpu->id) + QLatin1Char(']');
        sample.hardwareSources.insert(rawValue(M::gpu), label);
        // The label is set even when the memory value is missing, so a short gap in that value
        // does not look like a change of source and close the open point.
        sample.hardwareSources.insert(rawValue(M::gpuMemory), label);
        sample[M::gpu] = gpu->utilization;
        if (gpu->memoryUsed)
            sample[M::gpuMemory] = double(*gpu->memoryUsed);
    }
    const platform::SensorSnapshot& sensors = hardware.sensors;
    // Age in milliseconds; -1 stands for a missing capture time and is refused below together with
    // readings dated after the snapshot. An age of 15000 is still used, 15001 is not.
    const qint64 age = sensors.capturedAt.isValid() && snapshot.capturedAt.isValid()
                           ? sensors.capturedAt.msecsTo(snapshot.capturedAt)
                           : -1;
    if (sensors.state != platform::HardwareReadState::available || age < 0 ||
        age > oldestSensorSeconds * 1000)
        return sample;
    if (const auto primary = hardware.primarySensor()) {
        sample.hardwareSources.insert(rawValue(M::temperature), sensorSource(*primary));
        sample[M::temperature] = primary->value;
    }
    if (const platform::SensorReading* power = systemPowerReading(sensors)) {
        sample.hardwareSources.insert(rawValue(M::systemPower), sensorSource(*power));
        sample[M::systemPower] = power->value;
    }
    if (!sensors.fans.isEmpty()) {
        // Only the first fan is archived, and its label tells which one that was.
        const platform::FanReading& fan = sensors.fans.first();
        sample.hardwareSources.insert(rawValue(M::fan), fanSource(fan));
        sample[M::fan] = fan.rpm;
    }
    return sample;
}

} // namespace talvorn
