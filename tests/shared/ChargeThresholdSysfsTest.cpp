/*
 * Builds a power-supply tree file by file and checks how the end threshold becomes a charge limit
 * state. The steps build on each other: the tree starts empty, gains supplies that must not count,
 * then a battery that does, and later values overwrite its threshold. Their order therefore
 * matters. An unsupported battery, a disabled limit and an unreadable value are kept as three
 * different results.
 */
#include "shared/ChargeThresholdSysfs.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

void put(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

TEST(ChargeThresholdSysfsTest, TheFirstSystemBatteryWithAnEndThresholdGivesTheLimit) {
    const QString root = testing::temporaryFolder();
    const QString supplies = root + "/sys/class/power_supply/";
    EXPECT_EQ(ChargeThresholdSysfs(root).status(), NativeChargeLimitState::unsupported()) << "no battery at all";
    put(supplies + "AC/type", "Mains\n");
    put(supplies + "hidpp_battery_0/type", "Battery\n");
    put(supplies + "hidpp_battery_0/scope", "Device\n");
    put(supplies + "hidpp_battery_0/charge_control_end_threshold", "80\n");
    // BAT1 is a system battery but has no threshold file, so it stays out of the list even after
    // BAT0 joins it.
    put(supplies + "BAT1/type", "Battery\n");
    EXPECT_FALSE(ChargeThresholdSysfs(root).status()->supported) << "a pen or mouse, and a battery without thresholds";

    put(supplies + "BAT0/type", "Battery\n");
    put(supplies + "BAT0/charge_control_end_threshold", "80\n");
    ChargeThresholdSysfs sysfs(root);
    EXPECT_EQ(sysfs.batteries(), QList<QString>({"BAT0"}));
    const auto limited = sysfs.status();
    ASSERT_TRUE(limited.has_value());
    EXPECT_TRUE(limited->supported);
    EXPECT_TRUE(limited->enabled);
    EXPECT_EQ(limited->limit, 80);
    // The choices run in single steps from 20 to 100 with both ends included, which makes 81.
    EXPECT_EQ(limited->choices.size(), 81);
    EXPECT_EQ(limited->choices.first(), 20);

    struct Case {
        QByteArray text;
        std::optional<std::pair<bool, int>> read; // enabled, limit
    };
    // Both 100 and 0 mean that no limit applies and are reported as 100. A value above 100, or
    // text, gives no state at all rather than an unsupported one.
    for (const Case& c : {Case{"100\n", std::pair(false, 100)}, Case{"0\n", std::pair(false, 100)},
                          Case{"101\n", std::nullopt}, Case{"high\n", std::nullopt}}) {
        put(supplies + "BAT0/charge_control_end_threshold", c.text);
        const auto state = sysfs.status();
        EXPECT_EQ(state.has_value(), c.read.has_value()) << c.text.constData();
        if (state && c.read) {
            EXPECT_EQ(state->enabled, c.read->first) << c.text.constData();
            EXPECT_EQ(state->limit, c.read->second) << c.text.constData();
        }
    }

    // The folder of the driver's module alone narrows the choices. The same object reports them,
    // so they are not kept from the earlier status call.
    QDir().mkpath(root + "/sys/module/lg_laptop");
    EXPECT_EQ(sysfs.choices(), QList<int>({80, 100})) << "a driver with fixed stops";
}

} // namespace
} // namespace talvorn
