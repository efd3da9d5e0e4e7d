#include "platform/disks/DiskVolumesUDisks.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <gtest/gtest.h>

namespace talvorn::platform {
namespace {

using Objects = DiskVolumesUDisks::ManagedObjects;

const QString filesystem = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
const QString block = QStringLiteral("org.freedesktop.UDisks2.Block");
const QString loop = QStringLiteral("org.freedesktop.UDisks2.Loop");

QMap<QString, QVariantMap> device(const QStringList& mountPoints, const QString& label = {}, bool system = false,
                                  bool isLoop = false) {
    QList<QByteArray> points;
    for (const QString& point : mountPoints)
        points.push_back(point.toUtf8() + '\0');
    QMap<QString, QVariantMap> interfaces{
        {filesystem, {{"MountPoints", QVariant::fromValue(points)}}},
        {block, {{"IdLabel", label}, {"HintSystem", system}}},
    };
    if (isLoop)
        interfaces.insert(loop, {{"BackingFile", QByteArray("/home/u/app.iso")}});
    return interfaces;
}

TEST(DiskVolumesUDisks, TheUsersMountedDisksAreThoseUnderMediaThatAreNotTheSystems) {
    Objects objects{
        {QDBusObjectPath("/org/freedesktop/UDisks2/block_devices/sdb1"), device({"/media/u/PHOTOS"}, "Photos")},
        {QDBusObjectPath("/org/freedesktop/UDisks2/block_devices/sdc1"), device({"/run/media/u/3A2F-11C0"})},
        {QDBusObjectPath("/org/freedesktop/UDisks2/block_devices/sda2"), device({"/"}, "root", true)},
        {QDBusObjectPath("/org/freedesktop/UDisks2/block_devices/sda3"), device({"/media/u/boot"}, "EFI", true)},
        {QDBusObjectPath("/org/freedesktop/UDisks2/block_devices/sdd1"), device({"/mnt/backup"}, "Backup")},
        {QDBusObjectPath("/org/freedesktop/UDisks2/block_devices/sde1"), device({}, "Unmounted")},
        {QDBusObjectPath("/org/freedesktop/UDisks2/block_devices/loop0"), device({"/media/u/App"}, "App", false, true)},
        {QDBusObjectPath("/org/freedesktop/UDisks2/drives/Samsung"), {{"org.freedesktop.UDisks2.Drive", {}}}},
    };
    const QList<DiskVolumes::Volume> volumes = DiskVolumesUDisks::volumesFrom(objects);
    ASSERT_EQ(volumes.size(), 3);
    EXPECT_EQ(volumes[0].mountPoint, QStringLiteral("/media/u/App"));
    EXPECT_TRUE(volumes[0].isDiskImage) << "a loop device is a disk image";
    EXPECT_EQ(volumes[1].name, QStringLiteral("Photos")) << "the label";
    EXPECT_FALSE(volumes[1].isDiskImage);
    EXPECT_EQ(volumes[2].name, QStringLiteral("3A2F-11C0")) << "no label: the mount folder's name";
}

// UDisks2's object manager as a stand-in on the test's session bus, under a name of its own.
class StandInUDisks final : public QDBusVirtualObject {
public:
    Objects objects;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != QLatin1String("GetManagedObjects"))
            return false;
        connection.send(message.createReply(QVariant::fromValue(objects)));
        return true;
    }
};

TEST(DiskVolumesUDisks, AWatchReadsTheObjectsAtOnceAndAgainWhenADiskIsAdded) {
    if (!QDBusConnection::sessionBus().isConnected())
        TALVORN_SKIP_UNLESS_REQUIRED("No session bus (DBUS_SESSION_BUS_ADDRESS unset); `make test` starts one.");
    qDBusRegisterMetaType<QList<QByteArray>>();
    qDBusRegisterMetaType<QMap<QString, QVariantMap>>();
    qDBusRegisterMetaType<Objects>();
    const QString service = QStringLiteral("org.talvorn.test.UDisks%1").arg(QCoreApplication::applicationPid());
    QDBusConnection server = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("stand-in-udisks"));
    StandInUDisks udisks;
    ASSERT_TRUE(server.registerVirtualObject(QStringLiteral("/org/freedesktop/UDisks2"), &udisks));
    ASSERT_TRUE(server.registerService(service));

    DiskVolumesUDisks disks(QDBusConnection::sessionBus(), service);
    QList<QList<DiskVolumes::Volume>> lists;
    auto watch = disks.watch([&](const QList<DiskVolumes::Volume>& volumes) { lists.push_back(volumes); });
    ASSERT_TRUE(watch);
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            QCoreApplication::processEvents();
            return !lists.isEmpty();
        },
        3000));
    EXPECT_TRUE(lists.first().isEmpty());

    udisks.objects.insert(QDBusObjectPath("/org/freedesktop/UDisks2/block_devices/sdb1"),
                          device({"/media/u/PHOTOS"}, "Photos"));
    QDBusMessage added = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/UDisks2"),
                                                    QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                                    QStringLiteral("InterfacesAdded"));
    added << QVariant::fromValue(QDBusObjectPath("/org/freedesktop/UDisks2/block_devices/sdb1"))
          << QVariant::fromValue(QMap<QString, QVariantMap>{});
    ASSERT_TRUE(server.send(added));
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            QCoreApplication::processEvents();
            return lists.size() >= 2 && !lists.last().isEmpty();
        },
        3000))
        << "waited for the list after the disk came";
    EXPECT_EQ(lists.last().first().name, QStringLiteral("Photos")) << "mount points read through D-Bus";

    watch.reset();
    server.unregisterService(service);
    QDBusConnection::disconnectFromBus(QStringLiteral("stand-in-udisks"));
}

} // namespace
} // namespace talvorn::platform
