#pragma once

#include "platform/power/BluetoothBatteries.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace talvorn {

// One connected Bluetooth accessory with its battery levels. The desktop's Bluetooth service gives
// one level per device, so `left`, `right` and `caseLevel` stay absent and the level is `main`.
struct AccessoryBattery {
    QString name;
    // The device's Bluetooth address; it, not the name, tells two accessories apart.
    QString address;
    std::optional<int> left;
    std::optional<int> right;
    std::optional<int> caseLevel;
    std::optional<int> main;

    friend bool operator==(const AccessoryBattery&, const AccessoryBattery&) = default;

    // The connected devices that report a level.
    static QList<AccessoryBattery> fromDevices(const QList<platform::BluetoothBatteryDevice>& devices);
    // "L 80% · R 75% · Case 40%", or the main level alone ("12%"); nothing without a level.
    std::optional<QString> levelsText() const;
    // The smallest of left, right and main; the case level never counts.
    std::optional<int> lowestLevel() const;
    // The accessory with this Bluetooth address. A device that reports no level is not in the list,
    // and is never shown with another accessory's levels.
    static std::optional<AccessoryBattery> matching(const QString& address, const QList<AccessoryBattery>& accessories);
};

} // namespace talvorn
