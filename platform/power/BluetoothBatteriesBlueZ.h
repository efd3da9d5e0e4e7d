#pragma once

#include "platform/power/BluetoothBatteries.h"

#include <QMap>
#include <QThreadPool>
#include <QVariantMap>
#include <memory>

namespace talvorn::platform {

// BlueZ over the system bus: one GetManagedObjects call (bounded by `timeoutMilliseconds`), devices
// from org.bluez.Device1 and their level from org.bluez.Battery1.Percentage. No child process.
class BluetoothBatteriesBlueZ final : public BluetoothBatteries {
public:
    static constexpr int timeoutMilliseconds = 2000;

    // An empty address means the system bus.
    explicit BluetoothBatteriesBlueZ(QString busAddress = {});
    ~BluetoothBatteriesBlueZ() override;

    QFuture<QList<BluetoothBatteryDevice>> devices() override;

    // The devices in a GetManagedObjects answer: object path → interface → properties.
    static QList<BluetoothBatteryDevice> devicesFrom(const QMap<QString, QMap<QString, QVariantMap>>& objects);

private:
    QString m_busAddress;
    QThreadPool m_executor;
};

} // namespace talvorn::platform
