#include "platform/power/SystemReadingsLinux.h"

#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QNetworkInterface>
#include <future>
#include <thread>

namespace talvorn::platform {

using BluezInterfaces = QMap<QString, QVariantMap>;
using BluezObjects = QMap<QDBusObjectPath, BluezInterfaces>;

namespace {

// Creates the folders on the way and overwrites an existing file. A failed ASSERT ends this helper
// only; the test goes on and fails at its next check.
void write(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content + '\n');
}

using Ticks = SystemReadings::ProcessorTicks;
using Device = SystemReadings::Device;

TEST(SystemReadingsLinuxTest, processorTicksAreThePerProcessorLinesFoldedIntoFourCounters) {
    const QByteArray stat = "cpu  10 20 30 40 50 60 70 80 0 0\n"
                            "cpu0 1 2 3 4 5 6 7 8 0 0\n"
                            // Counters beyond 32 bits are cut; their differences stay exact.
                            "cpu1 4294967297 0 0 0\n"
                            "intr 1 2 3\n";
    // The columns are user, nice, system, idle, iowait, irq, softirq and steal. For cpu0 that
    // gives user 1, system 3+6+7+8 = 24, idle 4+5 = 9 and nice 2. The line of cpu1 stops after
    // four columns, and the missing ones count as zero; its 4294967297 is 2^32 + 1 and is cut to
    // 1.
    EXPECT_EQ(SystemReadingsLinux::parseProcessorTicks(stat),
              std::optional(QList<Ticks>{{1, 3 + 6 + 7 + 8, 4 + 5, 2}, {1, 0, 0, 0}}));
    EXPECT_EQ(SystemReadingsLinux::parseProcessorTicks("cpu  1 2 3 4\n"), std::nullopt) << "only the total";
    // One unreadable number voids the whole reading, so a processor is not silently missing from
    // the list.
    EXPECT_EQ(SystemReadingsLinux::parseProcessorTicks("cpu0 1 x 3 4\n"), std::nullopt);
    EXPECT_EQ(SystemReadingsLinux::parseProcessorTicks(""), std::nullopt);

    const QString root = testing::temporaryFolder();
    // The temporary root has no /proc/stat yet, which gives no value rather than an empty list.
    EXPECT_EQ(SystemReadingsLinux({}, root).processorTicks(), std::nullopt);
    write(root + QStringLiteral("/proc/stat"), stat);
    EXPECT_EQ(SystemReadingsLinux({}, root).processorTicks()->size(), 2);
}

TEST(SystemReadingsLinuxTest, volumesAreTheBlockDevicesAUserSeesOrderedByMountPath) {
    const QByteArray mountinfo =
        "22 1 259:2 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw\n"
        "23 22 0:5 / /dev rw shared:2 - devtmpfs udev rw\n"
        "24 22 0:21 / /run rw shared:5 - tmpfs tmpfs rw\n"
        "40 22 7:1 / /snap/core/1 ro shared:20 - squashfs /dev/loop1 ro\n"
        "41 22 8:17 / /media/me/USB\\040STICK rw shared:21 - vfat /dev/sdb1 rw\n"
        "42 22 8:33 / /mnt/backup rw shared:22 - ext4 /dev/sdc1 rw\n"
        "43 22 8:33 /sub /mnt/backup rw shared:22 - ext4 /dev/sdc1 rw\n"
        "44 22 0:50 / /media/me/share rw shared:23 - cifs //server/share rw\n"
        "45 22 259:3 / /home rw shared:24 - ext4 /dev/nvme0n1p3 rw\n"
        "46 22 8:49 / /run/media/me/Photos rw shared:25 - exfat /dev/sdd1 rw\n"
        "broken line\n";
    using Mount = SystemReadingsLinux::Mount;
    // Dropped are the kernel's own file systems, the loop-mounted snap, the network share and
    // /home, though that last one is a real partition. The second mount on /mnt/backup adds no
    // second entry, \040 is the octal escape for a space, and the broken line is skipped without
    // spoiling the rest.
    EXPECT_EQ(SystemReadingsLinux::parseVolumes(mountinfo),
              (QList<Mount>{{"/", "/dev/nvme0n1p2", "ext4"},
                            {"/media/me/USB STICK", "/dev/sdb1", "vfat"},
                            {"/mnt/backup", "/dev/sdc1", "ext4"},
                            {"/run/media/me/Photos", "/dev/sdd1", "exfat"}}));

    // Sizes are read at each mount path under the root; a path that is not there is left out.
    const QString root = testing::temporaryFolder();
    write(root + QStringLiteral("/proc/self/mountinfo"), mountinfo);
    QDir().mkpath(root + QStringLiteral("/media/me/USB STICK"));
    // "/" gets a fixed name, and other volumes are named after the last part of their path.
    // /mnt/backup and /run/media/me/Photos were not created under this root, so they are missing
    // although the mount table lists them.
    EXPECT_EQ(SystemReadingsLinux({}, root).volumes(),
              std::optional(QList<Device>{{"/", "System Disk"}, {"/media/me/USB STICK", "USB STICK"}}));
    EXPECT_EQ(SystemReadingsLinux({}, testing::temporaryFolder()).volumes(), std::nullopt);
}

TEST(SystemReadingsLinuxTest, usbDevicesAreModelsOnceEachWithoutHubsOrInterfaces) {
    const QString root = testing::temporaryFolder();
    EXPECT_EQ(SystemReadingsLinux({}, root).usbDevices({}), std::nullopt) << "no USB at all";
    const QString devices = root + QStringLiteral("/sys/bus/usb/devices/");
    // usb1 is a root hub, which the kernel presents as a device with ids like the others; it must
    // not be listed.
    write(devices + "usb1/idVendor", "1d6b");
    write(devices + "usb1/idProduct", "0002");
    write(devices + "1-1/idVendor", "05ac");
    write(devices + "1-1/idProduct", "12a8");
    // Interfaces share the folder with devices but carry no vendor or product id.
    write(devices + "1-1:1.0/bInterfaceClass", "03");
    // Written in capitals on purpose: the id comes out as 046d, so one model cannot appear under
    // two spellings.
    write(devices + "1-2/idVendor", "046D");
    write(devices + "1-2/idProduct", "c52b");
    write(devices + "1-2/product", "USB Receiver");
    // A second device of the same model shares the first one's entry.
    write(devices + "1-3/idVendor", "05ac");
    write(devices + "1-3/idProduct", "12a8");
    write(devices + "1-3/product", "iPhone");
    // An id that is not hexadecimal drops this device alone.
    write(devices + "1-4/idVendor", "not hex");
    write(devices + "1-4/idProduct", "0001");
    const SystemReadingsLinux readings({}, root);
    // The order follows the device folders, not the ids, since 05ac stands before 046d. The first
    // device of a model also settles the name: 1-1 has no product text, so the entry stays "USB
    // Device" despite the "iPhone" of 1-3.
    EXPECT_EQ(readings.usbDevices({}),
              std::optional(QList<Device>{{"05ac:12a8", "USB Device"}, {"046d:c52b", "USB Receiver"}}));
    // The callback is asked whether to give up. A cancelled run returns no value instead of a
    // partial list, which could be mistaken for unplugged devices.
    EXPECT_EQ(readings.usbDevices([] { return true; }), std::nullopt) << "cancelled";
}

TEST(SystemReadingsLinuxTest, interfacesAndAddressesComeFromTheKernelsList) {
    const SystemReadingsLinux readings;
    const auto addresses = readings.localAddresses();
    ASSERT_TRUE(addresses);
    QSet<QString> expected;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        // Addresses of interfaces that are down are not expected from the reader either.
        if (!(interface.flags() & QNetworkInterface::IsUp))
            continue;
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            QHostAddress address = entry.ip();
            // Link-local IPv6 addresses carry the interface as a scope, as in fe80::1%eth0. The
            // reader reports them without it, so it is removed here before comparing.
            address.setScopeId({});
            expected.insert(address.toString());
        }
    }
    EXPECT_EQ(*addresses, expected);
    EXPECT_TRUE(addresses->contains(QStringLiteral("127.0.0.1"))) << "loopback stays in";
    for (const QString& address : *addresses)
        EXPECT_FALSE(address.contains(QLatin1Char('%'))) << address.toStdString();

    const auto interfaces = readings.activeInterfaces();
    ASSERT_TRUE(interfaces);
    // Loopback is treated differently in the two readings: its address is listed above, but `lo`
    // is no active interface.
    EXPECT_FALSE(interfaces->contains(QStringLiteral("lo")));
    EXPECT_EQ(readings.audioOutput(), std::nullopt);
}

} // namespace

// BlueZ of our own: two paired devices (one connected) and an adapter.
class BluezStandIn final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.DBus.ObjectManager")
public Q_SLOTS:
    // The return type is written with its full namespace because moc records it as text, and the
    // meta-type system has to find it by that name.
    talvorn::platform::BluezObjects GetManagedObjects() {
        const auto device = [](const char* address, const char* name, bool paired, bool connected) {
            QVariantMap properties{{"Address", address}, {"Paired", paired}, {"Connected", connected}};
            // A null name leaves Alias out altogether, which is how dev_C tests the fallback name.
            if (name)
                properties.insert(QStringLiteral("Alias"), QString::fromLatin1(name));
            return BluezInterfaces{{"org.bluez.Device1", properties}, {"org.freedesktop.DBus.Properties", {}}};
        };
        // The adapter has an address as well but no Device1 interface, so a reader that looked at
        // addresses alone would list it. Of the devices, dev_B fails on the connection and dev_D
        // on the pairing; dev_A and dev_C pass both.
        return {{QDBusObjectPath("/org/bluez/hci0"), {{"org.bluez.Adapter1", {{"Address", "00:11:22:33:44:55"}}}}},
                {QDBusObjectPath("/org/bluez/hci0/dev_A"), device("AA:BB:CC:DD:EE:01", "Headphones", true, true)},
                {QDBusObjectPath("/org/bluez/hci0/dev_B"), device("AA:BB:CC:DD:EE:02", "Mouse", true, false)},
                {QDBusObjectPath("/org/bluez/hci0/dev_C"), device("AA:BB:CC:DD:EE:03", nullptr, true, true)},
                {QDBusObjectPath("/org/bluez/hci0/dev_D"), device("AA:BB:CC:DD:EE:04", "Stranger", false, true)}};
    }
};

namespace {

TEST(SystemReadingsLinuxTest, idleTimeComesFromTheXServerWhereNoDesktopMonitorAnswers) {
    testing::PrivateSessionBus bus;
    if (bus.address.isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("dbus-daemon is not installed or did not start; scripts/install-deps installs it.");
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("No X server: DISPLAY is not set.");
    // A bus without Mutter or a screen saver, as under openbox.
    const SystemReadingsLinux readings({bus.address, bus.address}, testing::temporaryFolder(), display);
    const auto first = readings.idleSeconds();
    ASSERT_TRUE(first.has_value()) << "MIT-SCREEN-SAVER answers";
    EXPECT_GE(*first, 0.0);
    // Sleeps 1.1 s but asks for a growth of just 0.9 s, leaving room for the counter's
    // granularity. Input arriving during the pause would reset the counter and fail the test.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    const auto later = readings.idleSeconds();
    ASSERT_TRUE(later.has_value());
    EXPECT_GE(*later, *first + 0.9) << "the counter grows while nobody touches the server";

    // The same empty bus but no display, which shows that the values above came from the X server.
    EXPECT_EQ(SystemReadingsLinux({bus.address, bus.address}, testing::temporaryFolder(), {}).idleSeconds(), std::nullopt)
        << "no display, no desktop monitor: unknown";
}

TEST(SystemReadingsLinuxTest, bluetoothDevicesAreThePairedOnesThatAreConnected) {
    testing::PrivateSessionBus bus;
    if (bus.address.isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("dbus-daemon is not installed or did not start; scripts/install-deps installs it.");
    // QtDBus cannot marshal these nested maps until they are registered, so this has to come
    // before the first call that sends or receives them.
    qDBusRegisterMetaType<BluezInterfaces>();
    qDBusRegisterMetaType<BluezObjects>();
    const SystemReadingsLinux readings({bus.address, bus.address}, testing::temporaryFolder());
    // Read off the main thread, as the sampler does, while the main thread serves the stand-in.
    const auto readOff = [&readings] {
        auto pending = std::async(std::launch::async, [&readings] { return readings.bluetoothDevices(); });
        while (pending.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return pending.get();
    };
    EXPECT_EQ(readOff(), std::nullopt) << "no BlueZ on the bus";

    QDBusConnection server = QDBusConnection::connectToBus(bus.address, QStringLiteral("bluez-stand-in"));
    BluezStandIn bluez;
    // The object is registered before the name, so whoever finds org.bluez on the bus also finds
    // an object that answers.
    ASSERT_TRUE(server.registerObject(QStringLiteral("/"), &bluez, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(server.registerService(QStringLiteral("org.bluez")));
    // Addresses come out in lower case, and the device without an Alias gets the general name.
    EXPECT_EQ(readOff(), std::optional(QList<Device>{{"aa:bb:cc:dd:ee:01", "Headphones"},
                                                     {"aa:bb:cc:dd:ee:03", "Bluetooth Device"}}));
    server.unregisterService(QStringLiteral("org.bluez"));
    // Named connections belong to the process and outlive the local variable, so this one is
    // closed by name before the private bus goes away.
    QDBusConnection::disconnectFromBus(QStringLiteral("bluez-stand-in"));
}

} // namespace
} // namespace talvorn::platform


#include "SystemReadingsTest.moc"
