#pragma once

#include "platform/disks/DiskVolumes.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QMap>
#include <QVariantMap>
#include <optional>

namespace talvorn::platform {

// UDisks2 over D-Bus: its managed objects, read again after each object or property change. The bus
// and service name are injected, so tests run a stand-in.
class DiskVolumesUDisks final : public DiskVolumes {
public:
    using ManagedObjects = QMap<QDBusObjectPath, QMap<QString, QVariantMap>>;

    explicit DiskVolumesUDisks(QDBusConnection bus = QDBusConnection::systemBus(),
                               QString service = QStringLiteral("org.freedesktop.UDisks2"));

    std::unique_ptr<Watch> watch(std::function<void(const QList<Volume>& volumes)> changed) override;
    // Filesystem.Unmount, then Loop.Delete for a disk image (a loop device cleared by itself on
    // unmount counts as detached) or Drive.Eject for an ejectable drive, whose refusal still leaves
    // the volume unmounted.
    void eject(const QString& mountPoint, std::function<void(bool ejected)> done) override;

    // What ejecting the volume at a mount point calls on: its filesystem's object, and the loop
    // device or the drive behind it.
    struct EjectPlan {
        QDBusObjectPath filesystem;
        std::optional<QDBusObjectPath> loop;
        std::optional<QDBusObjectPath> drive;
        friend bool operator==(const EjectPlan&, const EjectPlan&) = default;
    };
    static std::optional<EjectPlan> ejectPlanFrom(const ManagedObjects& objects, const QString& mountPoint);

    // The user's mounted volumes among UDisks2's objects: filesystems mounted under /media or
    // /run/media that are not the system's own, in mount point order (sizes not read). A disk image
    // is a loop device, or a partition of one.
    static QList<Volume> volumesFrom(const ManagedObjects& objects);

private:
    QDBusConnection m_bus;
    QString m_service;
};

} // namespace talvorn::platform
