/*
 * Covers battery levels of Bluetooth accessories, from the objects BlueZ reports to the warning
 * about a low charge. BlueZ objects become devices, connected devices with a level become
 * accessories, and an accessory gives a display text and a lowest level. The watch remembers when
 * it warned about an accessory, so the checks in its test build on one another and must run in
 * order.
 */
#include "TALVORN/power/battery/AccessoryBattery.h"
#include "TALVORN/power/battery/AccessoryLowBatteryWatch.h"
#include "platform/power/BluetoothBatteriesBlueZ.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

// Takes the main level first because most cases need just that one, while the struct holds it
// last, after left, right and case.
AccessoryBattery accessory(const char* address, std::optional<int> main, std::optional<int> left = {},
                           std::optional<int> right = {}, std::optional<int> caseLevel = {}) {
    return AccessoryBattery{QStringLiteral("Headphones"), QString::fromLatin1(address), left, right, caseLevel, main};
}

TEST(AccessoryBatteryTest, LevelsTextAndLowestLevel) {
    // The text shows the case, but the lowest level leaves it out: 75 is the answer here, not 40.
    EXPECT_EQ(accessory("A", {}, 80, 75, 40).levelsText(), QStringLiteral("L 80% · R 75% · Case 40%"));
    EXPECT_EQ(accessory("A", {}, 80, 75, 40).lowestLevel(), 75);
    EXPECT_EQ(accessory("A", 12).levelsText(), QStringLiteral("12%"));
    // A level for one side displaces the main level in the text, yet the main level still counts
    // for the lowest, hence 12 below.
    EXPECT_EQ(accessory("A", 12, 50).levelsText(), QStringLiteral("L 50%"));
    EXPECT_EQ(accessory("A", 12, 50).lowestLevel(), 12);
    EXPECT_EQ(accessory("A", {}, {}, {}, 5).levelsText(), QStringLiteral("Case 5%"));
    // With a level for the case alone there is text to show but no lowest level.
    EXPECT_FALSE(accessory("A", {}, {}, {}, 5).lowestLevel());
    EXPECT_FALSE(accessory("A", {}).levelsText());
}

// BlueZ as GetManagedObjects answers: a connected device with a level, one without Battery1, one
// disconnected, and two with the same alias.
TEST(AccessoryBatteryTest, ManagedObjectsBecomeConnectedAccessoriesWithLevels) {
    const auto device = [](const char* address, const char* alias, bool connected) {
        return QVariantMap{{QStringLiteral("Address"), QString::fromLatin1(address)},
                           {QStringLiteral("Alias"), QString::fromLatin1(alias)},
                           {QStringLiteral("Connected"), connected}};
    };
    // BlueZ publishes the percentage as a D-Bus byte, so the value is stored as uchar rather than
    // int.
    const auto battery = [](int level) { return QVariantMap{{QStringLiteral("Percentage"), QVariant::fromValue(uchar(level))}}; };
    QMap<QString, QMap<QString, QVariantMap>> objects;
    objects.insert(QStringLiteral("/org/bluez/hci0"), {{QStringLiteral("org.bluez.Adapter1"), {}}});
    objects.insert(QStringLiteral("/org/bluez/hci0/dev_1"),
                   {{QStringLiteral("org.bluez.Device1"), device("AA:00:00:00:00:01", "Mouse", true)},
                    {QStringLiteral("org.bluez.Battery1"), battery(12)}});
    objects.insert(QStringLiteral("/org/bluez/hci0/dev_2"),
                   {{QStringLiteral("org.bluez.Device1"), device("AA:00:00:00:00:02", "Keyboard", true)}});
    objects.insert(QStringLiteral("/org/bluez/hci0/dev_3"),
                   {{QStringLiteral("org.bluez.Device1"), device("AA:00:00:00:00:03", "Pen", false)},
                    {QStringLiteral("org.bluez.Battery1"), battery(50)}});
    objects.insert(QStringLiteral("/org/bluez/hci0/dev_4"),
                   {{QStringLiteral("org.bluez.Device1"), device("AA:00:00:00:00:04", "Mouse", true)},
                    {QStringLiteral("org.bluez.Battery1"), battery(90)}});
    const auto devices = platform::BluetoothBatteriesBlueZ::devicesFrom(objects);
    // Five objects went in. The adapter has no Device1 interface and is left out; the disconnected
    // device and the one without a battery are still present at this stage.
    ASSERT_EQ(devices.size(), 4);
    const auto accessories = AccessoryBattery::fromDevices(devices);
    ASSERT_EQ(accessories.size(), 2);
    EXPECT_EQ(accessories[0].main, 12);
    EXPECT_EQ(accessories[1].main, 90);
    // The keyboard reports no level: it is never shown with another accessory's levels.
    EXPECT_FALSE(AccessoryBattery::matching(QStringLiteral("AA:00:00:00:00:02"), accessories.mid(0, 1)));
    // The address is matched without regard to case or surrounding spaces. It also tells the two
    // accessories called Mouse apart.
    EXPECT_EQ(AccessoryBattery::matching(QStringLiteral(" aa:00:00:00:00:04 "), accessories)->main, 90);
}

TEST(AccessoryBatteryTest, TheWatchWarnsAtFifteenAndRepeatsAfterSixHoursOrARecovery) {
    AccessoryLowBatteryWatch watch;
    const QDateTime t0(QDate(2026, 1, 1), QTime(8, 0), Qt::UTC);
    EXPECT_TRUE(watch.check({accessory("A", 16)}, t0).isEmpty());
    EXPECT_EQ(watch.check({accessory("A", 15)}, t0).size(), 1);
    EXPECT_TRUE(watch.check({accessory("A", 10)}, t0.addSecs(600)).isEmpty());
    EXPECT_TRUE(watch.check({accessory("A", 30)}, t0.addSecs(700)).isEmpty());
    EXPECT_TRUE(watch.check({accessory("A", 10)}, t0.addSecs(800)).isEmpty()) << "30 keeps the record";
    // 21600 s is six hours after the warning at t0. The silent checks in between did not restart
    // the wait; counted from the one at 800 s, only 20800 s would have passed.
    EXPECT_EQ(watch.check({accessory("A", 10)}, t0.addSecs(21600)).size(), 1);
    // 31 is the first level that clears the record, so the next low reading warns just 200 s after
    // the previous warning.
    watch.check({accessory("A", 31)}, t0.addSecs(21700));
    EXPECT_EQ(watch.check({accessory("A", 15)}, t0.addSecs(21800)).size(), 1);
    // Only the case is low, so there is no lowest level to compare with the limit.
    EXPECT_TRUE(watch.check({accessory("B", {}, {}, {}, 5)}, t0).isEmpty());
}

} // namespace
} // namespace talvorn
