/*
 * Checks the two battery readers, for UPower and for BlueZ, against objects the test itself
 * exports on a private bus. Each test first reads with no service present, then registers the
 * objects and the service name and reads again with the same reader, so an empty first answer must
 * not stick. The reads block, and the objects answer from the main thread, so every read goes
 * through readOff, which runs it on another thread while the main one handles events.
 */
#include "platform/power/BatteryUPowerClient.h"
#include "platform/power/BluetoothBatteriesBlueZ.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <future>
#include <gtest/gtest.h>

namespace talvorn::platform {
namespace {

using BatteryInterfaces = QMap<QString, QVariantMap>;
using BatteryObjects = QMap<QDBusObjectPath, BatteryInterfaces>;

// Runs `read` off the main thread, as the battery sampler does, while the main thread serves the
// stand-ins; answers how long it took too.
template <typename Read> auto readOff(Read read) {
    // The async policy forces a real thread; a deferred task would never report ready and the loop
    // would not end. Waiting in get() straight away would stop the main thread from answering the
    // calls the read is waiting for, so the future is polled without waiting and events are
    // handled for up to 10 ms a turn.
    auto pending = std::async(std::launch::async, read);
    while (pending.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return pending.get();
}

} // namespace

// UPower of our own: on battery, one line power and one system battery with a time to empty.
class UPowerManagerStandIn final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.UPower")
    Q_PROPERTY(bool OnBattery READ onBattery)
    Q_PROPERTY(QString DaemonVersion READ daemonVersion)
public:
    bool onBattery() const { return true; }
    QString daemonVersion() const { return QStringLiteral("0.99.20"); }
public Q_SLOTS:
    QList<QDBusObjectPath> EnumerateDevices() {
        // The same paths under which the test registers its two device objects.
        return {QDBusObjectPath("/org/freedesktop/UPower/devices/line_power_AC"),
                QDBusObjectPath("/org/freedesktop/UPower/devices/battery_BAT0")};
    }
};

// One class serves both devices. The defaults describe the battery, and the line power object
// changes only type and nativePath.
class UPowerDeviceStandIn final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.UPower.Device")
    Q_PROPERTY(uint Type MEMBER type)
    Q_PROPERTY(bool PowerSupply MEMBER powerSupply)
    Q_PROPERTY(QString NativePath MEMBER nativePath)
    Q_PROPERTY(bool IsPresent MEMBER isPresent)
    Q_PROPERTY(uint State MEMBER state)
    Q_PROPERTY(double Percentage MEMBER percentage)
    Q_PROPERTY(qlonglong TimeToEmpty MEMBER timeToEmpty)
    Q_PROPERTY(qlonglong TimeToFull MEMBER timeToFull)
    Q_PROPERTY(double Temperature MEMBER temperature)
    Q_PROPERTY(int ChargeCycles MEMBER chargeCycles)
public:
    uint type = 2;
    bool powerSupply = true;
    QString nativePath = QStringLiteral("BAT0");
    bool isPresent = true;
    uint state = 2;
    double percentage = 81.0;
    // In seconds: 7500 is two hours and five minutes.
    qlonglong timeToEmpty = 7500;
    qlonglong timeToFull = 0;
    double temperature = 0;
    // Together with the zero temperature and zero time to full, a value the reader must turn into
    // no value instead of passing it on.
    int chargeCycles = -1;
};

// BlueZ with battery levels: a connected mouse at 12 %, a connected keyboard without a level.
class BluezBatteryStandIn final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.DBus.ObjectManager")
public Q_SLOTS:
    // Maps object path to interface name to properties. The keyboard has no Battery1 interface at
    // all, which must give a device without a percentage and not one at zero. The level is wrapped
    // as uchar so that it travels as a D-Bus byte, as BlueZ sends it; a plain 12 would go out as a
    // 32-bit integer.
    talvorn::platform::BatteryObjects GetManagedObjects() {
        return {{QDBusObjectPath("/org/bluez/hci0/dev_1"),
                 {{"org.bluez.Device1", {{"Address", "AA:00:00:00:00:01"}, {"Alias", "Mouse"}, {"Connected", true}}},
                  {"org.bluez.Battery1", {{"Percentage", QVariant::fromValue(uchar(12))}}}}},
                {QDBusObjectPath("/org/bluez/hci0/dev_2"),
                 {{"org.bluez.Device1", {{"Address", "AA:00:00:00:00:02"}, {"Alias", "Keyboard"}, {"Connected", true}}}}}};
    }
};

namespace {

TEST(BatteryBusReadersTest, UPowerGivesTheBatteryFactsAndNothingWhenItDoesNotRun) {
    testing::PrivateSessionBus bus;
    if (bus.address.isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("dbus-daemon is not installed or did not start; scripts/install-deps installs it.");
    const BatteryUPowerClient client(bus.address);
    EXPECT_EQ(readOff([&client] { return client.read(); }), std::nullopt) << "no UPower on the bus";

    QDBusConnection server = QDBusConnection::connectToBus(bus.address, QStringLiteral("upower-stand-in"));
    UPowerManagerStandIn manager;
    UPowerDeviceStandIn line;
    // The line power object keeps the battery's other defaults, including presence and 81 percent,
    // so the type is the main thing that tells the two apart.
    line.type = 1;
    line.nativePath = QStringLiteral("AC");
    UPowerDeviceStandIn battery;
    ASSERT_TRUE(server.registerObject(QStringLiteral("/org/freedesktop/UPower"), &manager,
                                      QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
    ASSERT_TRUE(server.registerObject(QStringLiteral("/org/freedesktop/UPower/devices/line_power_AC"), &line,
                                      QDBusConnection::ExportAllProperties));
    ASSERT_TRUE(server.registerObject(QStringLiteral("/org/freedesktop/UPower/devices/battery_BAT0"), &battery,
                                      QDBusConnection::ExportAllProperties));
    // Claimed last, when all three objects can already answer.
    ASSERT_TRUE(server.registerService(QStringLiteral("org.freedesktop.UPower")));

    const auto facts = readOff([&client] { return client.read(); });
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->onBattery, true);
    EXPECT_TRUE(facts->hasBattery);
    // BAT0 and not AC: the line power device is listed first but must not be taken for the
    // battery.
    EXPECT_EQ(facts->nativePath, QStringLiteral("BAT0"));
    EXPECT_EQ(facts->state, 2);
    EXPECT_EQ(facts->percentage, 81.0);
    EXPECT_EQ(facts->timeToEmptySeconds, 7500);
    EXPECT_FALSE(facts->timeToFullSeconds) << "0 is UPower's unknown";
    EXPECT_FALSE(facts->temperature);
    EXPECT_FALSE(facts->chargeCycles);
    server.unregisterService(QStringLiteral("org.freedesktop.UPower"));
    QDBusConnection::disconnectFromBus(QStringLiteral("upower-stand-in"));
}

TEST(BatteryBusReadersTest, BlueZGivesTheLevelsOfConnectedDevices) {
    testing::PrivateSessionBus bus;
    if (bus.address.isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("dbus-daemon is not installed or did not start; scripts/install-deps installs it.");
    // QtDBus can only marshal the nested maps that GetManagedObjects returns once both types are
    // registered.
    qDBusRegisterMetaType<BatteryInterfaces>();
    qDBusRegisterMetaType<BatteryObjects>();
    BluetoothBatteriesBlueZ bluetooth(bus.address);
    EXPECT_TRUE(readOff([&bluetooth] { return bluetooth.devices().result(); }).isEmpty()) << "no BlueZ on the bus";

    QDBusConnection server = QDBusConnection::connectToBus(bus.address, QStringLiteral("bluez-battery-stand-in"));
    BluezBatteryStandIn bluez;
    ASSERT_TRUE(server.registerObject(QStringLiteral("/"), &bluez, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(server.registerService(QStringLiteral("org.bluez")));
    const auto devices = readOff([&bluetooth] { return bluetooth.devices().result(); });
    ASSERT_EQ(devices.size(), 2);
    EXPECT_EQ(devices[0], (BluetoothBatteryDevice{QStringLiteral("AA:00:00:00:00:01"), QStringLiteral("Mouse"), true, 12}));
    EXPECT_EQ(devices[1].percentage, std::nullopt);
    server.unregisterService(QStringLiteral("org.bluez"));
    QDBusConnection::disconnectFromBus(QStringLiteral("bluez-battery-stand-in"));
}

} // namespace
} // namespace talvorn::platform

#include "BatteryBusReadersTest.moc"
