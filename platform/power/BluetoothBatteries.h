#pragma once

#include <QFuture>
#include <QList>
#include <QString>
#include <optional>

namespace talvorn::platform {

// One Bluetooth device as the desktop's Bluetooth service lists it.
struct BluetoothBatteryDevice {
    // The device's address ("AA:BB:CC:DD:EE:FF"), which identifies it.
    QString address;
    QString name;
    bool connected = false;
    // The battery level the device reports, 0 to 100.
    std::optional<int> percentage;

    friend bool operator==(const BluetoothBatteryDevice&, const BluetoothBatteryDevice&) = default;
};

// The battery levels of Bluetooth devices. Any thread may ask; the answer comes off the main thread
// within a short call timeout and is empty when the service does not answer.
class BluetoothBatteries {
public:
    virtual ~BluetoothBatteries() = default;

    virtual QFuture<QList<BluetoothBatteryDevice>> devices() = 0;
};

} // namespace talvorn::platform
