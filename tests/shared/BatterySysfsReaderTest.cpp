/*
 * Runs the battery reader against a copied /sys tree and checks the units, signs and power state
 * it derives. Each test gets its own copy of the laptop fixture, changes or removes single files
 * in it, and then reads. The reader is built anew for every read and takes its time from the
 * fixture, so results depend only on the files and the fixed clock.
 */
#include "shared/BatterySysfsReader.h"
#include "tests/shared/SharedFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace talvorn;
using talvorn::testing::writeFile;

class BatterySysfsReaderTest : public ::testing::Test {
protected:
    QString root = talvorn::testing::copyQuorvelFixture("laptop", talvorn::testing::temporaryFolder());
    QString battery = root + "/sys/class/power_supply/BAT0/";
    QDateTime now = QDateTime(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC);
    BatterySnapshot read() const {
        return BatterySysfsReader(root, [this] { return now; }).read();
    }
};

TEST_F(BatterySysfsReaderTest, ReadsTheInternalBatteryAndSkipsDeviceBatteries) {
    const BatterySnapshot s = read();
    EXPECT_EQ(s.percentage, 63); // 62.5 rounds away from zero
    EXPECT_EQ(s.isPresent, true);
    EXPECT_EQ(s.isCharging, false);
    EXPECT_EQ(s.currentMilliamps, -1234); // absolute in the file, signed from the status
    EXPECT_EQ(s.temperatureCelsius, 30);  // 29.5 degrees
    EXPECT_EQ(s.cycles, 412);
    EXPECT_EQ(s.adapterPhysicallyConnected, true);
    EXPECT_EQ(s.isExternalPower, true);
    EXPECT_EQ(s.hardwareUpdatedAt, now);
    EXPECT_EQ(s.capturedAt, now);
}

TEST_F(BatterySysfsReaderTest, ForcedDischargeIsNotExternalPowerThoughTheCableIsIn) {
    // The kernel puts brackets around the behaviour in force. Here the battery is made to drain
    // while the adapter stays plugged in, so the two power fields must differ.
    writeFile(battery + "charge_behaviour", "auto inhibit-charge [force-discharge]\n");
    const BatterySnapshot s = read();
    EXPECT_EQ(s.isExternalPower, false);
    EXPECT_EQ(s.adapterPhysicallyConnected, true);
    EXPECT_LT(*s.currentMilliamps, 0);
}

TEST_F(BatterySysfsReaderTest, ChargingCurrentIsPositiveAndFullIsReported) {
    writeFile(battery + "status", "Charging\n");
    // The file's sign is ignored: -800000 microamps with the status Charging becomes +800
    // milliamps.
    writeFile(battery + "current_now", "-800000\n");
    EXPECT_EQ(read().currentMilliamps, 800);
    writeFile(battery + "status", "Full\n");
    EXPECT_EQ(read().hardwareFullyCharged, true);
}

TEST_F(BatterySysfsReaderTest, MissingTemperatureStaysAbsent) {
    QFile::remove(battery + "temp");
    EXPECT_FALSE(read().temperatureCelsius.has_value());
}

TEST_F(BatterySysfsReaderTest, NoBatteryOnMainsIsNotPresentButExternal) {
    // Both battery folders go, the internal one and the peripheral's, leaving the mains supply to
    // decide external power. The percentage must then be absent rather than zero.
    QDir(root + "/sys/class/power_supply/BAT0").removeRecursively();
    QDir(root + "/sys/class/power_supply/hidpp_battery_0").removeRecursively();
    const BatterySnapshot s = read();
    EXPECT_EQ(s.isPresent, false);
    EXPECT_EQ(s.isExternalPower, true);
    EXPECT_FALSE(s.percentage.has_value());
}
