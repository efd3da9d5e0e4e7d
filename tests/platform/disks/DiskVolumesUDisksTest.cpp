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

// Builds the interfaces of one block device the way they arrive over D-Bus, with both Filesystem
// and Block present even if it is mounted nowhere. The Loop interface is added just on request, as
// the tests expect a device that has it to count as a disk image.
QMap<QString, QVariantMap> device(const QStringList& mountPoints, const QString& label = {}, bool system = false,
                                  bool isLoop = false) {
    QList<QByteArray> points;
    // UDisks2 sends paths as byte arrays ending in a NUL, so "/media/u/App" has 13 bytes here; a
    // reader that keeps the last byte would get the wrong mount point.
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
    // Five of the eight entries must drop out: sda2 and sda3 carry the system hint, sda3 although
    // it lies under /media, sdd1 is mounted outside the media folders, sde1 is not mounted and the
    // drive has no file system.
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
    // The loop device is written seventh yet expected first: ordering by mount point and ordering
    // by object path both put it there.
    EXPECT_EQ(volumes[0].mountPoint, QStringLiteral("/media/u/App"));
    EXPECT_TRUE(volumes[0].isDiskImage) << "a loop device is a disk image";
    EXPECT_EQ(volumes[1].name, QStringLiteral("Photos")) << "the label";
    EXPECT_FALSE(volumes[1].isDiskImage);
    EXPECT_EQ(volumes[2].name, QStringLiteral("3A2F-11C0")) << "no label: the mount folder's name";
}

// UDisks2's object manager as a stand-in on the test's session bus, under a name of its own.
class StandInUDisks final : public QDBusVirtualObject {
public:
    // Replies are made from the present contents, so a test changes what the service reports by
    // changing this.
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
    // QtDBus can't marshal a container type it has not been told about, and the nested ones count
    // too: the tree holds interface maps, which hold byte array lists.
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
            // Replies and signals are handed over through the event loop, so waiting without this
            // would time out.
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
    // The signal's interface map is left empty, so the label "Photos" can only come from asking
    // for the tree again, which is why the disk was put into it beforehand.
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

TEST(DiskVolumesUDisks, EjectingUnmountsThenDetachesTheLoopDeviceOrEjectsTheDrive) {
    const QString partition = QStringLiteral("org.freedesktop.UDisks2.Partition");
    const QString drive = QStringLiteral("org.freedesktop.UDisks2.Drive");
    const QDBusObjectPath loop0("/org/freedesktop/UDisks2/block_devices/loop0");
    const QDBusObjectPath loop1("/org/freedesktop/UDisks2/block_devices/loop1");
    const QDBusObjectPath loop1p1("/org/freedesktop/UDisks2/block_devices/loop1p1");
    const QDBusObjectPath sdb1("/org/freedesktop/UDisks2/block_devices/sdb1");
    const QDBusObjectPath stick("/org/freedesktop/UDisks2/drives/Stick");
    // Three ways to be ejectable: loop0 holds its file system directly, loop1 holds a partition
    // and has no file system itself, and sdb1 belongs to an ejectable drive.
    Objects objects{
        {loop0, device({"/media/u/App"}, "App", false, true)},
        {loop1, {{block, {}}, {loop, {}}}},
        {loop1p1, device({"/media/u/Parted"}, "Parted")},
        {sdb1, device({"/media/u/STICK"}, "Stick")},
        {stick, {{drive, {{"Ejectable", true}}}}},
    };
    // loop1p1 has no Loop interface of its own; Table is its one link to the loop device.
    objects[loop1p1].insert(partition, {{"Table", QVariant::fromValue(loop1)}});
    objects[sdb1][block].insert("Drive", QVariant::fromValue(stick));
    using Plan = DiskVolumesUDisks::EjectPlan;
    // A plan names the object to unmount, then the loop device to detach, then the drive to eject;
    // a step that doesn't apply is nullopt. Here one object is both unmounted and detached.
    EXPECT_EQ(DiskVolumesUDisks::ejectPlanFrom(objects, "/media/u/App"), (Plan{loop0, loop0, std::nullopt}));
    EXPECT_EQ(DiskVolumesUDisks::ejectPlanFrom(objects, "/media/u/Parted"), (Plan{loop1p1, loop1, std::nullopt}))
        << "a partition's image is the partitioned loop device";
    EXPECT_EQ(DiskVolumesUDisks::ejectPlanFrom(objects, "/media/u/STICK"), (Plan{sdb1, std::nullopt, stick}));
    EXPECT_EQ(DiskVolumesUDisks::ejectPlanFrom(objects, "/media/u/Other"), std::nullopt);
    const QList<DiskVolumes::Volume> volumes = DiskVolumesUDisks::volumesFrom(objects);
    ASSERT_EQ(volumes.size(), 3);
    EXPECT_TRUE(volumes[1].isDiskImage) << volumes[1].mountPoint.toStdString() << ": a partition of a loop device";
    EXPECT_FALSE(volumes[2].isDiskImage);
}

// UDisks2 as a stand-in that also takes the eject calls, refusing to unmount what is busy.
class EjectingUDisks final : public QDBusVirtualObject {
public:
    Objects objects;
    QStringList calls;
    QString busyPath;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // Tree reads are answered before the recording below, so calls holds just the requests
        // that act on a device.
        if (message.member() == QLatin1String("GetManagedObjects")) {
            connection.send(message.createReply(QVariant::fromValue(objects)));
            return true;
        }
        calls.push_back(message.member() + QLatin1Char(' ') + message.path());
        if (message.path() == busyPath)
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.UDisks2.Error.DeviceBusy"),
                                                     QStringLiteral("Target is busy")));
        else
            connection.send(message.createReply());
        return true;
    }
};

TEST(DiskVolumesUDisks, AnEjectAnswersWhetherTheVolumeWentAndABusyOneStays) {
    if (!QDBusConnection::sessionBus().isConnected())
        TALVORN_SKIP_UNLESS_REQUIRED("No session bus (DBUS_SESSION_BUS_ADDRESS unset); `make test` starts one.");
    qDBusRegisterMetaType<QList<QByteArray>>();
    qDBusRegisterMetaType<QMap<QString, QVariantMap>>();
    qDBusRegisterMetaType<Objects>();
    const QString service = QStringLiteral("org.talvorn.test.UDisksEject%1").arg(QCoreApplication::applicationPid());
    QDBusConnection server = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("ejecting-udisks"));
    EjectingUDisks udisks;
    udisks.objects = {
        {QDBusObjectPath("/org/freedesktop/UDisks2/block_devices/loop0"), device({"/media/u/App"}, "App", false, true)},
        {QDBusObjectPath("/org/freedesktop/UDisks2/block_devices/loop3"), device({"/media/u/Busy"}, "Busy", false, true)},
    };
    udisks.busyPath = QStringLiteral("/org/freedesktop/UDisks2/block_devices/loop3");
    // Unmount is sent to the device's own path, below the one registered. SubPath routes those
    // here too; without it the root path alone would be served.
    ASSERT_TRUE(server.registerVirtualObject(QStringLiteral("/org/freedesktop/UDisks2"), &udisks, QDBusConnection::SubPath));
    ASSERT_TRUE(server.registerService(service));

    DiskVolumesUDisks disks(QDBusConnection::sessionBus(), service);
    // Empty means no answer has come yet, which a plain bool could not tell from a refusal.
    std::optional<bool> answer;
    // Returns whether the callback ran within five seconds; its verdict is left in answer.
    // Clearing that first keeps the previous call's result from ending the wait at once.
    const auto eject = [&](const QString& point) {
        answer.reset();
        disks.eject(point, [&](bool ejected) { answer = ejected; });
        return testing::waitUntil([&] {
            QCoreApplication::processEvents();
            return answer.has_value();
        }, 5000);
    };
    ASSERT_TRUE(eject("/media/u/App"));
    EXPECT_TRUE(*answer);
    // Comparing whole lists checks the order as well: a loop device is detached after its file
    // system is unmounted.
    EXPECT_EQ(udisks.calls, (QStringList{"Unmount /org/freedesktop/UDisks2/block_devices/loop0",
                                         "Delete /org/freedesktop/UDisks2/block_devices/loop0"}));
    udisks.calls.clear();
    ASSERT_TRUE(eject("/media/u/Busy"));
    EXPECT_FALSE(*answer);
    EXPECT_EQ(udisks.calls, QStringList{"Unmount /org/freedesktop/UDisks2/block_devices/loop3"})
        << "a volume still in use is not detached";
    // A mount point that no object has still gets an answer, so a caller waiting for the callback
    // isn't left hanging.
    ASSERT_TRUE(eject("/media/u/Unknown"));
    EXPECT_FALSE(*answer);

    server.unregisterService(service);
    QDBusConnection::disconnectFromBus(QStringLiteral("ejecting-udisks"));
}

} // namespace
} // namespace talvorn::platform
