#pragma once

#include "platform/power/PowerSupplyReading.h"

#include <QByteArray>
#include <QString>

namespace talvorn::platform {

// Reads /sys/class/power_supply and /sys/class/thermal under a root folder (default "/"), so tests run
// on fixture trees. Supplies whose scope is "Device" (peripherals) are left out. Any thread.
class PowerSupplySysfs final {
public:
    explicit PowerSupplySysfs(QString root = QStringLiteral("/"));

    PowerSupplyReading read() const;
    bool isThermallyCritical() const;
    // Whether the power-supply folder can be listed at all.
    bool isReadable() const;
    // The supply values that matter, as one text: a change of it is a change of the power source.
    QByteArray fingerprint() const;

private:
    QString m_root;
};

} // namespace talvorn::platform
