#pragma once

#include "TALVORN/power/battery/AccessoryBattery.h"

#include <QHash>

namespace talvorn {

// Which accessories deserve a low-battery warning now: at 15 % or less, again only after 6 hours or
// after the level climbed to 31 % and fell back. Keyed by Bluetooth address. Main thread.
class AccessoryLowBatteryWatch final {
public:
    static constexpr int warningLevel = 15;
    static constexpr int releaseLevel = 31;
    static constexpr qint64 repeatSeconds = 21'600;

    QList<AccessoryBattery> check(const QList<AccessoryBattery>& accessories, const QDateTime& now);

    friend bool operator==(const AccessoryLowBatteryWatch&, const AccessoryLowBatteryWatch&) = default;

private:
    QHash<QString, QDateTime> m_warned;
};

} // namespace talvorn
