#pragma once

#include "TALVORN/power/awakerules/AwakeDeviceChoice.h"

#include <QList>
#include <QSet>
#include <optional>

namespace talvorn {

// One moment's readings of what the system conditions sample; a field is absent when its kind was not
// asked for or could not be read, and a condition that needs it is then unavailable.
struct AwakeSystemSnapshot {
    std::optional<double> uptime;
    std::optional<QList<AwakeDeviceChoice>> volumes;
    std::optional<QSet<QString>> interfaces;
    std::optional<QSet<QString>> addresses;
    std::optional<QList<AwakeDeviceChoice>> usbDevices;
    std::optional<QList<AwakeDeviceChoice>> bluetoothDevices;
    std::optional<AwakeDeviceChoice> audioOutput;
    std::optional<double> cpuPercentage;
    std::optional<double> idleSeconds;
};

} // namespace talvorn
