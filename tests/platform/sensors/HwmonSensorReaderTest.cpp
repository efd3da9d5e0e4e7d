/*
 * Checks how HwmonSensorReader turns hwmon trees into named sensor values and fan readings. A call
 * to read takes a force flag and the uptime in seconds. The reader first finds out which chips and
 * attributes exist and keeps that for up to 300 s, while the values are read anew on each call;
 * metadataBuilds counts the searches. The tests compare whole machines from fixtures and then
 * build small trees of their own for failures and for the age of the metadata.
 */
#include "platform/sensors/HwmonSensorReader.h"

#include "shared/SensorIdentifier.h"
#include "tests/platform/sensors/HardwareFixtures.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>

namespace talvorn::platform {
namespace {

using talvorn::testing::hardwareFixture;

// Puts name, value and unit into one string, so a single comparison covers order, naming and
// scaling. QString::number keeps six significant digits, enough for values such as 52.125.
QStringList names(const SensorSnapshot& snapshot) {
    QStringList list;
    for (const SensorReading& reading : snapshot.values)
        list.append(reading.name + QLatin1Char('=') + QString::number(reading.value) + sensorUnitSymbol(reading.unit));
    return list;
}

TEST(HwmonSensorReaderTest, DesktopReadsEveryChipInDeviceOrderWithPlausibleValuesOnly) {
    HwmonSensorReader reader(hardwareFixture(QStringLiteral("desktop")));
    const SensorSnapshot snapshot = reader.read(false, 100);
    EXPECT_EQ(snapshot.state, HardwareReadState::available);
    // AUXTIN0 reads exactly 0 °C and in1 150 V: both implausible and left out. drivetemp is not asked.
    EXPECT_EQ(names(snapshot), (QStringList{
        QStringLiteral("Storage Composite temperature=38.85°C"),
        QStringLiteral("GPU edge temperature=47°C"), QStringLiteral("GPU junction temperature=55°C"),
        QStringLiteral("GPU power1 power=35W"), QStringLiteral("GPU vddgfx voltage=0.85V"),
        QStringLiteral("CPU Tctl temperature=52.125°C"), QStringLiteral("CPU Tccd1 temperature=49°C"),
        QStringLiteral("nct6775 SYSTIN=34°C"), QStringLiteral("nct6775 Vcore=1.104V"),
        QStringLiteral("nct6775 curr1=-1.5A")}));
    // The third fan stands still at 0 and is counted all the same. The rule that drops a
    // temperature of exactly 0 does not apply to fans.
    ASSERT_EQ(snapshot.fans.size(), 3);
    EXPECT_EQ(snapshot.fanCount, 3);
    EXPECT_EQ(snapshot.fans[0], (FanReading{0, 812, 300, 1800, 800, QStringLiteral("Automatic")}));
    EXPECT_EQ(snapshot.fans[1], (FanReading{1, 1210, 400, 2400, std::nullopt, QStringLiteral("Forced")}));
    // pwm3_enable 0 (full speed) has no mode of ours.
    EXPECT_EQ(snapshot.fans[2], (FanReading{2, 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
}

TEST(HwmonSensorReaderTest, IdsAreFourPrintableCharactersSharedWithTheHelperAndUnique) {
    HwmonSensorReader reader(hardwareFixture(QStringLiteral("desktop")));
    const SensorSnapshot snapshot = reader.read(false, 0);
    QSet<QString> ids;
    for (const SensorReading& reading : snapshot.values) {
        // Four printable bytes is also what HardwarePreferences accepts for a chosen sensor. An id
        // of any other length would be cleared there and could not be selected.
        EXPECT_EQ(reading.id.size(), 4) << reading.id.toStdString();
        ids.insert(reading.id);
    }
    EXPECT_EQ(ids.size(), snapshot.values.size());
    // The helper names the same temperature by chip name and label.
    EXPECT_EQ(snapshot.values[5].id, sensorIdentifier(QStringLiteral("k10temp"), QStringLiteral("Tctl")));
    EXPECT_TRUE(snapshot.values[3].id.startsWith(QLatin1Char('P')));
    EXPECT_TRUE(snapshot.values[4].id.startsWith(QLatin1Char('V')));
}

TEST(HwmonSensorReaderTest, LaptopSkipsAnUnreadableAttributeAndNamesProcessorSensorsFirst) {
    HwmonSensorReader reader(hardwareFixture(QStringLiteral("laptop")));
    // Uptime 0 without force still searches the tree, because a new reader has found nothing yet.
    const SensorSnapshot snapshot = reader.read(false, 0);
    EXPECT_EQ(snapshot.state, HardwareReadState::available);
    // Core 1's input is unreadable and Core 2's 200 °C is implausible.
    EXPECT_EQ(names(snapshot), (QStringList{
        QStringLiteral("Battery in0 voltage=12.412V"), QStringLiteral("Battery curr1 current=1.35A"),
        QStringLiteral("CPU package=61°C"), QStringLiteral("CPU core 0=58°C"),
        QStringLiteral("Ambient temperature zone 1=45°C")}));
    ASSERT_EQ(snapshot.fans.size(), 1);
    EXPECT_EQ(snapshot.fans[0].rpm, 2650);
    EXPECT_EQ(snapshot.fans[0].mode, QStringLiteral("Automatic"));
}

TEST(HwmonSensorReaderTest, FanlessMissingAndEmptyMachinesGiveTheirStates) {
    HwmonSensorReader fanless(hardwareFixture(QStringLiteral("fanless")));
    const SensorSnapshot quiet = fanless.read(false, 0);
    EXPECT_EQ(quiet.state, HardwareReadState::available);
    // A count of 0 says that the machine was read and has no fans. That differs from the missing
    // count the sampler reports while sensors are switched off.
    EXPECT_EQ(quiet.fanCount, 0);
    EXPECT_TRUE(quiet.fans.isEmpty());

    HwmonSensorReader none(hardwareFixture(QStringLiteral("nohwmon")));
    EXPECT_EQ(none.read(false, 0).state, HardwareReadState::unsupported);

    const QString root = talvorn::testing::temporaryFolder();
    // Creates temp1_input as a folder, so the attribute exists but cannot be read as a file. A
    // chip that gives no value at all is a failure, whereas a machine without monitors is
    // unsupported.
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/sys/class/hwmon/hwmon0/temp1_input")));
    HwmonSensorReader broken(root);
    EXPECT_EQ(broken.read(false, 0).state, HardwareReadState::failed);
}

TEST(HwmonSensorReaderTest, MetadataIsFoundAgainAfterThreeHundredSecondsOnForceOrWhenUptimeGoesBack) {
    const QString root = talvorn::testing::temporaryFolder();
    const QString chip = root + QStringLiteral("/sys/class/hwmon/hwmon0");
    ASSERT_TRUE(QDir().mkpath(chip));
    // The file is closed when the lambda returns, which writes out its content before the reader
    // looks at it.
    const auto write = [&](const QString& name, const QByteArray& text) {
        QFile file(chip + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    };
    write(QStringLiteral("name"), "acpitz\n");
    write(QStringLiteral("temp1_input"), "40000\n");
    HwmonSensorReader reader(root);
    EXPECT_EQ(reader.read(false, 1000).values.size(), 1);
    // Added after the search at 1000. At 1299, 299 s later, the reader still knows only temp1, and
    // at 1300 the 300 s are up and it finds both.
    write(QStringLiteral("temp2_input"), "41000\n");
    EXPECT_EQ(reader.read(false, 1299).values.size(), 1);
    EXPECT_EQ(reader.metadataBuilds(), 1);
    EXPECT_EQ(reader.read(false, 1300).values.size(), 2);
    EXPECT_EQ(reader.metadataBuilds(), 2);
    EXPECT_EQ(reader.read(true, 1301).values.size(), 2);
    // Uptime 5 is less than the 1301 of the last search. An age worked out from it would be
    // negative and would never reach 300, so going back has to trigger a search of its own.
    EXPECT_EQ(reader.read(false, 5).values.size(), 2);
    // The searches happened at 1000, at 1300, at 1301 by force and at 5.
    EXPECT_EQ(reader.metadataBuilds(), 4);
}

TEST(HwmonSensorReaderTest, PlausibleRangesPerUnit) {
    struct Case {
        SensorUnit unit;
        double value;
        bool kept;
    };
    // The limits themselves are kept, as -20 °C, 2000 W and -200 A show. 0 °C lies inside its
    // range but is refused as a value of its own.
    const Case cases[] = {{SensorUnit::celsius, 0, false},   {SensorUnit::celsius, -20, true},
                          {SensorUnit::celsius, 150.1, false}, {SensorUnit::watts, 2000, true},
                          {SensorUnit::watts, -0.1, false},   {SensorUnit::volts, 100.5, false},
                          {SensorUnit::amps, -200, true},     {SensorUnit::amps, 200.01, false}};
    for (const Case& c : cases)
        EXPECT_EQ(HwmonSensorReader::plausible(c.unit, c.value), c.kept) << c.value;
}

} // namespace
} // namespace talvorn::platform
