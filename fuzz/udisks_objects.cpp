// UDisks2's GetManagedObjects answer as QtDBus hands it over: labels and mount points come from the
// disks a user plugs in. Reading it never crashes, and every volume it names is mounted for the user.
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzVariant.h"
#include "platform/disks/DiskVolumesUDisks.h"

#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;
using talvorn::platform::DiskVolumesUDisks;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    talvorn::fuzz::VariantSource source(bytes);
    const QStringList interfaces{QStringLiteral("org.freedesktop.UDisks2.Filesystem"),
                                 QStringLiteral("org.freedesktop.UDisks2.Block"),
                                 QStringLiteral("org.freedesktop.UDisks2.Loop")};
    const QStringList properties{QStringLiteral("MountPoints"), QStringLiteral("IdLabel"),
                                 QStringLiteral("HintSystem"), QStringLiteral("HintIgnore")};
    DiskVolumesUDisks::ManagedObjects objects;
    for (int count = source.byte() % 6; count > 0 && !source.exhausted(); --count) {
        QMap<QString, QVariantMap> byInterface;
        for (int i = source.byte() % 3; i > 0 && !source.exhausted(); --i) {
            const quint8 pick = source.byte();
            QVariantMap values = source.map(0, properties);
            // Mount points as the bus gives them: byte strings, often with their closing NUL.
            if (pick % 2) {
                QList<QByteArray> points;
                for (int p = source.byte() % 3; p > 0; --p)
                    points.push_back(QByteArrayLiteral("/media/u/") + source.string().toUtf8() +
                                     (source.byte() % 2 ? QByteArray(1, '\0') : QByteArray()));
                values.insert(QStringLiteral("MountPoints"), QVariant::fromValue(points));
            }
            byInterface.insert(pick < 240 ? interfaces[pick % interfaces.size()] : source.string(), values);
        }
        objects.insert(QDBusObjectPath(QStringLiteral("/org/freedesktop/UDisks2/block_devices/d%1").arg(count)),
                       byInterface);
    }
    for (const auto& volume : DiskVolumesUDisks::volumesFrom(objects)) {
        require(volume.mountPoint.startsWith(QLatin1String("/media/")) ||
                    volume.mountPoint.startsWith(QLatin1String("/run/media/")),
                "only the user's mounts", bytes);
        require(!volume.name.isEmpty(), "a volume has a name", bytes);
    }
    return 0;
}
