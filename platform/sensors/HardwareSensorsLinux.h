#pragma once

#include "platform/sensors/HardwareSensors.h"

#include <QString>
#include <optional>

namespace talvorn::platform {

// The kernel's hardware monitors (hwmon) under `<root>/sys/class/hwmon`, each "hwmonN" a link to the
// device's folder. A fan is readable when a "fan*_input" file there can be read.
class HardwareSensorsLinux final : public HardwareSensors {
public:
    explicit HardwareSensorsLinux(QString root = QStringLiteral("/"));

    bool hasReadableFans() const override;
    bool canControlFans() const override;

private:
    QString m_root;
    mutable std::optional<bool> m_canControlFans;
};

} // namespace talvorn::platform
