#pragma once

#include <QString>

namespace talvorn {

// True when the hardware monitors under `rootFolder` expose at least one fan speed input
// (sys/class/hwmon/hwmon*/fan*_input). Without one there is no fan to control.
bool hasReadableFans(const QString& rootFolder = QStringLiteral("/"));

} // namespace talvorn
