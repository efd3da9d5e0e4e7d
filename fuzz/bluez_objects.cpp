// BlueZ's GetManagedObjects answer as QtDBus hands it over: device names, addresses and levels come from
// remote devices. Decoding never crashes, and what it answers stays within what the pages show.
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzVariant.h"
#include "platform/power/BluetoothBatteriesBlueZ.h"

#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;

// Builds the nested map of object path, interface and properties that devicesFrom() takes, then
// checks the devices it returns. Every choice draws on the one VariantSource, so adding or
// reordering a draw changes what an existing input builds.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    talvorn::fuzz::VariantSource source(bytes);
    const QStringList interfaces{QStringLiteral("org.bluez.Device1"), QStringLiteral("org.bluez.Battery1"),
                                 QStringLiteral("org.bluez.Adapter1")};
    const QStringList properties{QStringLiteral("Address"), QStringLiteral("Name"), QStringLiteral("Alias"),
                                 QStringLiteral("Connected"), QStringLiteral("Paired"), QStringLiteral("Percentage"),
                                 QStringLiteral("Adapter")};
    QMap<QString, QMap<QString, QVariantMap>> objects;
    // At most five objects, fewer when the input runs out first.
    for (int count = source.byte() % 6; count > 0 && !source.exhausted(); --count) {
        const QString path = source.byte() % 2 ? QStringLiteral("/org/bluez/hci0/dev_") + source.string() : source.string();
        QMap<QString, QVariantMap> byInterface;
        for (int i = source.byte() % 3; i > 0 && !source.exhausted(); --i) {
            const quint8 pick = source.byte();
            // Values 0 to 239 pick a known interface, 80 for each: 100 % 3 = 1 gives Battery1. The
            // other 16 take a name from the input, so unknown interfaces occur too.
            byInterface.insert(pick < 240 ? interfaces[pick % interfaces.size()] : source.string(),
                               source.map(0, properties));
        }
        // A repeated path replaces the earlier object, so the size compared below counts distinct
        // paths.
        objects.insert(path, byInterface);
    }
    const QList<talvorn::platform::BluetoothBatteryDevice> devices =
        talvorn::platform::BluetoothBatteriesBlueZ::devicesFrom(objects);
    require(devices.size() <= objects.size(), "at most one device per object", bytes);
    for (const auto& device : devices)
        require(!device.percentage || (*device.percentage >= 0 && *device.percentage <= 100),
                "a level is a percentage", bytes);
    return 0;
}
