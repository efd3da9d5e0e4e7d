#pragma once

#include "platform/sensors/DriveHealthReader.h"
#include "platform/sensors/NVMeHealthHelperClient.h"

#include <QStringList>
#include <QVariantMap>
#include <memory>

namespace talvorn::platform {

// The drive health sources an unprivileged application has. The ATA verdict comes from udisksd on the
// system bus ("SmartFailing" of the disk's drive). Only root may ask an NVMe controller for its health
// log: TALVORN's helper reads it for the active user where it is installed (`helper`), and udisks 2.10
// and later read it through the drive's NVMe controller interface; with neither the source answers
// `noReader`. Blocking calls with a short limit: for the sampler's executor only.
DriveHealthReader::Sources driveHealthSourcesLinux(NVMeHealthHelperClient::Options helper = {});

using NVMeLogSource = std::function<std::expected<QByteArray, DriveHealthReader::SourceFailure>(const QString& disk)>;
// The helper first, then `fallback` (udisks) when no helper answers; `noReader` from the fallback says
// that it cannot read NVMe drives either.
NVMeLogSource nvmeLogThroughHelper(std::shared_ptr<NVMeHealthHelperClient> helper, NVMeLogSource fallback);

// The NVMe SMART / Health log page that udisksd's reading of a controller stands for, so it is read
// the one way a page from the controller is: its critical warnings ("SmartCriticalWarning"), its
// composite temperature in kelvin ("SmartTemperature"), its power-on hours, and the counters of
// "SmartGetAttributes". Values it does not give stay zero.
QByteArray nvmeLogPageFromUDisks(const QStringList& criticalWarnings, quint16 kelvin, quint64 powerOnHours,
                                 const QVariantMap& attributes);

} // namespace talvorn::platform
