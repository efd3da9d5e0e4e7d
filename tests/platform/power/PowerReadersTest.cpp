/*
 * Checks the small readers behind power handling against text and folders made up for the purpose,
 * plus the fake clock that other tests rely on. The sysfs and proc readers take a root folder, so
 * a test writes files under a temporary one and reads them back through the same code that would
 * read the real machine. Parsing and flag building are static functions and are called directly
 * with values.
 */
#include "platform/power/KeepAwakeLogind.h"
#include "platform/power/PowerSupplySysfs.h"
#include "platform/power/UserProcessesProc.h"
#include "platform/testing/FakeContinuousClock.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace talvorn::platform {
namespace {

// Replaces an existing file, which lets a test change a reading midway, and ends it with a newline
// as the kernel does. A failed ASSERT leaves this helper but not the calling test.
void write(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content + '\n');
}

TEST(PowerSupplySysfsTest, readsTheSystemBatteryAndLeavesPeripheralsOut) {
    const QString root = testing::temporaryFolder();
    const QString supplies = root + QStringLiteral("/sys/class/power_supply/");
    EXPECT_EQ(PowerSupplySysfs(root).read().isExternalPower, std::nullopt) << "no folder, nothing known";
    write(supplies + "AC/type", "Mains");
    write(supplies + "AC/online", "0");
    write(supplies + "BAT0/type", "Battery");
    write(supplies + "BAT0/capacity", "42");
    write(supplies + "BAT0/status", "Discharging");
    write(supplies + "hidpp_battery_0/type", "Battery");
    // The scope is what marks a peripheral. Were it ignored, the 5 percent of this battery could
    // displace the 42 of BAT0.
    write(supplies + "hidpp_battery_0/scope", "Device");
    write(supplies + "hidpp_battery_0/capacity", "5");
    const PowerSupplyReading onBattery = PowerSupplySysfs(root).read();
    EXPECT_EQ(onBattery, (PowerSupplyReading{42, true, false, false}));

    write(supplies + "AC/online", "1");
    EXPECT_EQ(PowerSupplySysfs(root).read().isExternalPower, std::optional<bool>(true));

    const QString desktop = testing::temporaryFolder();
    write(desktop + "/sys/class/power_supply/hidpp_battery_0/type", "Battery");
    write(desktop + "/sys/class/power_supply/hidpp_battery_0/scope", "Device");
    EXPECT_EQ(PowerSupplySysfs(desktop).read(), (PowerSupplyReading{std::nullopt, false, true, std::nullopt}))
        << "a mouse battery does not make a desktop battery-powered";
}

TEST(PowerSupplySysfsTest, aZoneAtItsHotTripIsCritical) {
    const QString root = testing::temporaryFolder();
    const QString zone = root + QStringLiteral("/sys/class/thermal/thermal_zone0/");
    write(zone + "temp", "80000");
    write(zone + "trip_point_0_type", "passive");
    write(zone + "trip_point_0_temp", "70000");
    write(zone + "trip_point_1_type", "critical");
    write(zone + "trip_point_1_temp", "100000");
    EXPECT_FALSE(PowerSupplySysfs(root).isThermallyCritical());
    // 80000 lies above the passive trip of 70000 and is still fine, so passive trips do not count.
    // 96000 is below the critical 100000 but already critical, so the reader keeps a margin under
    // that trip.
    write(zone + "temp", "96000");
    EXPECT_TRUE(PowerSupplySysfs(root).isThermallyCritical());
}

TEST(UserProcessesProcTest, readsIdentityFromStatAndStatus) {
    // The process name may itself hold spaces and brackets, here "a) b (c)", so the fields are
    // counted from the last closing bracket. Cutting at the first one would take "b" for the
    // state.
    const auto fields = UserProcessesProc::parseStat(
        "123 (a) b (c)) S 1 123 123 0 -1 4194560 100 0 0 0 1 2 0 0 20 0 1 0 987654 1000 200");
    ASSERT_TRUE(fields.has_value());
    EXPECT_EQ(fields->state, 'S');
    EXPECT_EQ(fields->startTicks, 987654u);
    EXPECT_FALSE(UserProcessesProc::parseStat("123 (cut").has_value());
    // The Uid line lists the real id first and the effective one second, hence 1001.
    EXPECT_EQ(UserProcessesProc::parseEffectiveUid("Name:\tbash\nUid:\t1000\t1001\t1000\t1000\n"), 1001u);

    const QString root = testing::temporaryFolder();
    write(root + "/77/stat", "77 (make) Z 1 77 77 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 5555 0 0");
    write(root + "/77/status", "Uid:\t1000\t1000\t1000\t1000");
    write(root + "/77/comm", "make");
    // A folder whose name is not a number must not turn up among the pids.
    write(root + "/self/stat", "");
    const UserProcessesProc processes(root);
    EXPECT_EQ(processes.pids(10), QList<qint64>{77});
    const auto read = processes.read(77);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->name, QStringLiteral("make"));
    EXPECT_EQ(read->startTicks, 5555u);
    // State Z is a zombie: its entry is still there, but it counts as exited.
    EXPECT_TRUE(read->exited);
}

TEST(KeepAwakeLogindTest, locksAskForIdleOnlyWithTheDisplay) {
    EXPECT_EQ(KeepAwakeLogind::inhibitWhat(false), QStringLiteral("sleep"));
    EXPECT_EQ(KeepAwakeLogind::inhibitWhat(true), QStringLiteral("sleep:idle"));
    EXPECT_EQ(KeepAwakeLogind::sessionManagerFlags(false), 4u);
    // The display adds 8 to the 4 that is there either way.
    EXPECT_EQ(KeepAwakeLogind::sessionManagerFlags(true), 12u);
}

TEST(FakeContinuousClockTest, wakeupsFireInOrderAndCancelWhenDropped) {
    using namespace std::chrono_literals;
    FakeContinuousClock clock;
    QStringList fired;
    auto late = clock.wakeAt(clock.continuousNow() + 10s, [&] { fired.append("late"); });
    auto early = clock.wakeAt(clock.continuousNow() + 5s, [&] { fired.append("early"); });
    // Due first of the three, so its absence from `fired` shows that dropping the handle cancels
    // the wakeup. The other two handles must stay alive until the advance.
    auto dropped = clock.wakeAt(clock.continuousNow() + 1s, [&] { fired.append("dropped"); });
    dropped.reset();
    clock.advance(20s);
    EXPECT_EQ(fired, (QStringList{"early", "late"}));
}

} // namespace
} // namespace talvorn::platform
