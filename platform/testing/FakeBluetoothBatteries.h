/*
 * Answers with a future that is already finished and holds the list last set.
 */
#pragma once

#include "platform/power/BluetoothBatteries.h"

#include <QPromise>

namespace talvorn::platform {

// Answers the devices a test set, at once.
class FakeBluetoothBatteries final : public BluetoothBatteries {
public:
    void setDevices(QList<BluetoothBatteryDevice> devices) { m_devices = std::move(devices); }

    QFuture<QList<BluetoothBatteryDevice>> devices() override {
        QPromise<QList<BluetoothBatteryDevice>> promise;
        promise.start();
        promise.addResult(m_devices);
        promise.finish();
        // The future shares the promise's state, so the result outlives the local promise.
        return promise.future();
    }

private:
    QList<BluetoothBatteryDevice> m_devices;
};

} // namespace talvorn::platform
