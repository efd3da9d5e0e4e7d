/*
 * Answers true at the first group that counts as a reading; battery and hardware must hold a
 * filled value, because their presence alone proves nothing.
 */
#include "TALVORN/statistics/core/StatisticsSnapshot.h"

namespace talvorn {

bool StatisticsSnapshot::hasReadings() const {
    if (cpuAvailable || memory || networkAvailable || volumes)
        return true;
    // Voltage and current count only as a pair. isExternalPower counts once it is known, even when
    // it is false.
    if (battery && (battery->percentage || battery->isCharging || battery->isExternalPower ||
                    (battery->voltageMillivolts && battery->currentMilliamps) || battery->cycles ||
                    battery->fullChargeCapacity || battery->temperatureCelsius))
        return true;
    if (system)
        return true;
    if (!hardware)
        return false;
    for (const platform::GPUReading& gpu : hardware->gpu.devices)
        if (gpu.utilization || gpu.memoryUsed)
            return true;
    if (hardware->sensors.state == platform::HardwareReadState::available)
        return true;
    for (const platform::DriveHealthReading& drive : hardware->drives)
        if (drive.state == platform::HardwareReadState::available)
            return true;
    return false;
}

} // namespace talvorn
