#pragma once

#include "platform/sensors/DriveHealthReader.h"

namespace talvorn::platform {

#include <QStringList>
#include <QVariantMap>

// The drive health sources an unprivileged application has, both from udisksd on the system bus where
// it runs: the ATA verdict it keeps ("SmartFailing" of the disk's drive), and the NVMe health it reads
// for us (udisks 2.10 and later have the drive's NVMe controller interface; only root may ask the
// controller itself). Blocking D-Bus calls with a short limit: for the sampler's executor only.
DriveHealthReader::Sources driveHealthSourcesLinux();

// The NVMe SMART / Health log page that udisksd's reading of a controller stands for, so it is read
// the one way a page from the controller is: its critical warnings ("SmartCriticalWarning"), its
// composite temperature in kelvin ("SmartTemperature"), its power-on hours, and the counters of
// "SmartGetAttributes". Values it does not give stay zero.
QByteArray nvmeLogPageFromUDisks(const QStringList& criticalWarnings, quint16 kelvin, quint64 powerOnHours,
                                 const QVariantMap& attributes);

} // namespace talvorn::platform
