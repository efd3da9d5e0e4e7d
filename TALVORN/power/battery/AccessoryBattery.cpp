/*
 * Turns the Bluetooth device list into accessory values and answers questions about their levels.
 * fromDevices fills only the main level; the text and the lowest level also handle separate left,
 * right and case levels.
 */
#include "TALVORN/power/battery/AccessoryBattery.h"

#include <algorithm>

namespace talvorn {

QList<AccessoryBattery> AccessoryBattery::fromDevices(const QList<platform::BluetoothBatteryDevice>& devices) {
    QList<AccessoryBattery> accessories;
    for (const platform::BluetoothBatteryDevice& device : devices) {
        // A level outside 0 to 100 drops the device instead of being clamped; 0 and 100 are kept.
        if (!device.connected || !device.percentage || *device.percentage < 0 || *device.percentage > 100)
            continue;
        AccessoryBattery accessory;
        accessory.name = device.name;
        accessory.address = device.address;
        accessory.main = device.percentage;
        accessories.append(accessory);
    }
    return accessories;
}

std::optional<QString> AccessoryBattery::levelsText() const {
    QStringList parts;
    if (left)
        parts.append(QStringLiteral("L %1%").arg(*left));
    if (right)
        parts.append(QStringLiteral("R %1%").arg(*right));
    if (caseLevel)
        parts.append(QStringLiteral("Case %1%").arg(*caseLevel));
    // Any separate level hides the main one: left 80 with main 70 reads "L 80%".
    if (!parts.isEmpty())
        return parts.join(QStringLiteral(" · "));
    if (main)
        return QStringLiteral("%1%").arg(*main);
    return std::nullopt;
}

std::optional<int> AccessoryBattery::lowestLevel() const {
    std::optional<int> lowest;
    // Left 80, right 75 and case 40 give 75, since the case is not in this list.
    for (const auto& level : {left, right, main}) {
        if (level && (!lowest || *level < *lowest))
            lowest = level;
    }
    return lowest;
}

std::optional<AccessoryBattery> AccessoryBattery::matching(const QString& address, const QList<AccessoryBattery>& accessories) {
    const QString wanted = address.trimmed();
    // A blank wanted address matches nothing, not even an accessory whose own address is empty.
    const auto found = std::find_if(accessories.cbegin(), accessories.cend(), [&](const AccessoryBattery& accessory) {
        return !wanted.isEmpty() && accessory.address.compare(wanted, Qt::CaseInsensitive) == 0;
    });
    return found == accessories.cend() ? std::nullopt : std::optional(*found);
}

} // namespace talvorn
