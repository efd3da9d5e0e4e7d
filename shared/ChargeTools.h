#pragma once

#include <QStringList>

namespace talvorn {

// Programs that drive the battery's charging themselves, by process name: the application warns about
// them and the helper takes no control while one runs as root or as a system user.
inline QStringList chargeToolNames() {
    return {QStringLiteral("tlp"), QStringLiteral("asusd"), QStringLiteral("system76-power"), QStringLiteral("tccd"),
            QStringLiteral("slimbookbattery"), QStringLiteral("auto-cpufreq"), QStringLiteral("batterylimit")};
}

} // namespace talvorn
