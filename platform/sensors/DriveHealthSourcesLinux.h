#pragma once

#include "platform/sensors/DriveHealthReader.h"

namespace talvorn::platform {

// The drive health sources an unprivileged application has: the ATA verdict that udisksd keeps
// ("SmartFailing" of the disk's drive on the system bus) where it runs; no NVMe log, which only root
// may ask the controller for. Blocking D-Bus calls with a short limit: for the sampler's executor only.
DriveHealthReader::Sources driveHealthSourcesLinux();

} // namespace talvorn::platform
