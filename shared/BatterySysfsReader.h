#pragma once

#include "shared/BatterySnapshot.h"

#include <QDateTime>
#include <QString>
#include <functional>

namespace talvorn {

// Reads the internal battery and the adapters from <root>/sys/class/power_supply. The first supply of
// type "Battery" whose scope is not "Device" (a mouse or a pen) is the battery; any "Mains" or "USB"
// supply that is online counts as the adapter being connected. The kernel has no controller update
// stamp, so `hardwareUpdatedAt` is the read time; the current's sign comes from `status`, since drivers
// disagree about it; `isExternalPower` is false while the battery is forced to discharge.
class BatterySysfsReader final {
public:
    explicit BatterySysfsReader(QString root = QStringLiteral("/"),
                                std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); });

    BatterySnapshot read() const;

private:
    QString m_root;
    std::function<QDateTime()> m_now;
};

} // namespace talvorn
