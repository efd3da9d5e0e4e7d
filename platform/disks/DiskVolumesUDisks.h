#pragma once

#include "platform/disks/DiskVolumes.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QMap>
#include <QVariantMap>

namespace talvorn::platform {

// UDisks2 over D-Bus: its managed objects, read again after each object or property change. The bus
// and service name are injected, so tests run a stand-in.
class DiskVolumesUDisks final : public DiskVolumes {
public:
    using ManagedObjects = QMap<QDBusObjectPath, QMap<QString, QVariantMap>>;

    explicit DiskVolumesUDisks(QDBusConnection bus = QDBusConnection::systemBus(),
                               QString service = QStringLiteral("org.freedesktop.UDisks2"));

    std::unique_ptr<Watch> watch(std::function<void(const QList<Volume>& volumes)> changed) override;

    // The user's mounted volumes among UDisks2's objects: filesystems mounted under /media or
    // /run/media that are not the system's own, in mount point order (sizes not read).
    static QList<Volume> volumesFrom(const ManagedObjects& objects);

private:
    QDBusConnection m_bus;
    QString m_service;
};

} // namespace talvorn::platform
