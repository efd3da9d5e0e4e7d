/*
 * Checks how readings become what an item shows: its value text, alert, activity, symbol, fraction
 * and history. A test fills a plain inputs object, asks for the content of one kind and compares
 * the result, with no timers or running services involved. Tests of readings from the snapshot
 * start from withCPU, which also gives the snapshot a fixed capture time for age checks. The last
 * test covers the preferences that say which system kinds are shown.
 */
#include "TALVORN/statistics/valueitems/MenuBarValueContent.h"

#include "TALVORN/statistics/valueitems/MenuBarValueSwitches.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

// A fixed moment, so the ages built from it are the same on each run.
const QDateTime sampled = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);

// The snapshot is optional and absent by default, so it has to be created before its fields are
// set. Tests for other metrics call this with zeros just to get a snapshot with a capture time.
MenuBarValueInputs withCPU(double user, double system) {
    MenuBarValueInputs inputs;
    inputs.snapshot = StatisticsSnapshot{};
    inputs.snapshot->capturedAt = sampled;
    inputs.snapshot->cpu = CPULoad{user, system, {}};
    return inputs;
}

// The processor's load is user and system time added: 0.5 and 0.35 make 85%, which is still quiet,
// while 0.5 and 0.36 make 86% and raise the alert.
TEST(MenuBarValueContentTest, AlertsStartJustPastTheirThresholds) {
    EXPECT_FALSE(MenuBarValueContent::content(MenuBarValueKind::cpu, withCPU(0.5, 0.35)).alert);
    const MenuBarItemContent busy = MenuBarValueContent::content(MenuBarValueKind::cpu, withCPU(0.5, 0.36));
    EXPECT_TRUE(busy.alert);
    EXPECT_EQ(busy.value, QStringLiteral("86%"));

    // Of 1000 bytes, 80 available means 92% used and no alert; 75 means 92.5% and an alert. The
    // data volume listed first has only 10 left in both rows, so the quiet row also proves that
    // the root volume is the one read, wherever it stands in the list.
    const struct {
        quint64 available;
        bool alert;
    } volumes[] = {{80, false}, {75, true}};
    for (const auto& row : volumes) {
        MenuBarValueInputs inputs = withCPU(0, 0);
        inputs.snapshot->volumes =
            QList<VolumeMetrics>{{QStringLiteral("Data"), QStringLiteral("/data"), 1000, 10, {}},
                                 {QStringLiteral("Root"), QStringLiteral("/"), 1000, row.available, {}}};
        EXPECT_EQ(MenuBarValueContent::content(MenuBarValueKind::storage, inputs).alert, row.alert)
            << row.available;
    }

    // A battery alerts at 20% or below unless it is known to be on external power. An unknown
    // power source counts as not plugged in, so the last row alerts too.
    const struct {
        int percent;
        std::optional<bool> external;
        bool alert;
    } batteries[] = {{20, false, true}, {21, false, false}, {20, true, false}, {20, std::nullopt, true}};
    for (const auto& row : batteries) {
        MenuBarValueInputs inputs;
        inputs.battery = BatterySnapshot{};
        inputs.battery->percentage = row.percent;
        inputs.battery->isExternalPower = row.external;
        EXPECT_EQ(MenuBarValueContent::content(MenuBarValueKind::battery, inputs).alert, row.alert)
            << row.percent;
    }
}

TEST(MenuBarValueContentTest, MemoryNetworkAndDiskReadTheSnapshot) {
    const struct {
        quint64 used;
        bool alert;
    } memories[] = {{900, false}, {910, true}};
    for (const auto& row : memories) {
        MenuBarValueInputs inputs = withCPU(0, 0);
        // Used memory is the sum of three parts. For the first row, 800, 60 and 40 make 900 of
        // 1000, shown as 90% without an alert; the second row adds up to 910 and alerts.
        inputs.snapshot->memory = platform::MemoryMetrics{1000, row.used - 100, 60, 40, {}, {}, {}, {}, {}};
        const MenuBarItemContent memory = MenuBarValueContent::content(MenuBarValueKind::memory, inputs);
        EXPECT_EQ(memory.alert, row.alert) << row.used;
        EXPECT_EQ(memory.value, QString::number(row.used / 10) + QLatin1Char('%'));
    }

    MenuBarValueInputs inputs = withCPU(0, 0);
    inputs.snapshot->network = NetworkRate{2048, 512};
    for (const double received : {0.0, 0.5, 4.0}) {
        StatisticsHistoryPoint point;
        point.received = received;
        point.memory = 0.25;
        inputs.history.append(point);
    }
    // A point with no metrics at all. It must be left out of both histories below and not drawn as
    // a drop to zero, which is why they hold three values and not four.
    inputs.history.append(StatisticsHistoryPoint{});
    const MenuBarItemContent network = MenuBarValueContent::content(MenuBarValueKind::network, inputs);
    EXPECT_EQ(network.value, QStringLiteral("↓2 KiB/s ↑512 B/s"));
    // Rates have no natural upper end, so they are divided by the largest one in view: with a peak
    // of 4, 0.5 becomes 0.125. Memory is already a share and stays at 0.25 on the next check,
    // where the same division would give 1.
    EXPECT_EQ(network.history, (QList<double>{0, 0.125, 1}));
    EXPECT_EQ(MenuBarValueContent::content(MenuBarValueKind::memory, inputs).history, (QList<double>{0.25, 0.25, 0.25}));

    DiskActivitySnapshot disks;
    // The device has a read rate of 1024 but no write rate. Until diskID names it, both directions
    // show a dash; once it does, only the direction without a rate keeps one.
    disks.devices = {{{QStringLiteral("8:0"), QStringLiteral("Disk"), QStringLiteral("sda"), false, {}, {}}, 1024, std::nullopt, 0, 0}};
    inputs.snapshot->diskActivity = disks;
    EXPECT_EQ(MenuBarValueContent::content(MenuBarValueKind::disk, inputs).value, QStringLiteral("R — W —"));
    inputs.diskID = QStringLiteral("8:0");
    EXPECT_EQ(MenuBarValueContent::content(MenuBarValueKind::disk, inputs).value, QStringLiteral("R 1 KiB/s W —"));
}

TEST(MenuBarValueContentTest, BatteryAndPowerReadTheirOwnSources) {
    MenuBarValueInputs full;
    full.battery = BatterySnapshot{};
    full.battery->percentage = 100;
    full.battery->isExternalPower = true;
    // Full and plugged in, but no longer taking charge. The glyph must still show it as charging,
    // so the flag cannot be copied straight from the reading.
    full.battery->isCharging = false;
    const MenuBarItemContent charged = MenuBarValueContent::content(MenuBarValueKind::battery, full);
    ASSERT_TRUE(charged.battery.has_value());
    EXPECT_TRUE(charged.battery->charging);
    EXPECT_TRUE(charged.battery->plugged);
    EXPECT_EQ(charged.value, QStringLiteral("100%"));

    // With no reading the battery is still drawn, empty and unplugged, but the fraction stays
    // absent and the text is a dash, so it cannot be taken for a real 0%.
    const MenuBarItemContent none =
        MenuBarValueContent::content(MenuBarValueKind::battery, MenuBarValueInputs{});
    EXPECT_EQ(none.battery, (MenuBarItemContent::Battery{0, false, false}));
    EXPECT_FALSE(none.fraction.has_value());
    EXPECT_EQ(none.value, QStringLiteral("—"));

    // The power value comes from the statistics snapshot's reading, not the battery controller's.
    MenuBarValueInputs desktop = withCPU(0, 0);
    desktop.snapshot->battery = BatterySnapshot{};
    desktop.snapshot->battery->isPresent = false;
    desktop.snapshot->battery->isExternalPower = true;
    EXPECT_EQ(MenuBarValueContent::content(MenuBarValueKind::power, desktop).value, QStringLiteral("AC"));
    desktop.snapshot->battery->isPresent = true;
    desktop.snapshot->battery->isExternalPower = false;
    desktop.snapshot->battery->percentage = 57;
    EXPECT_EQ(MenuBarValueContent::content(MenuBarValueKind::power, desktop).value,
              QStringLiteral("BAT 57%"));
}

TEST(MenuBarValueContentTest, HistoryKeepsTheLastFortyPointsThatHaveTheMetric) {
    MenuBarValueInputs inputs = withCPU(0.1, 0.1);
    for (int i = 0; i < 100; ++i) {
        StatisticsHistoryPoint point;
        // Each tenth point lacks the metric, and the missing ones are not replaced by older
        // points. The last forty points are 60 to 99; without 60, 70, 80 and 90 they leave 36
        // values, from 0.61 to 0.99. Dropping the gaps before cutting to forty would give 40
        // values and fail.
        if (i % 10 != 0)
            point.cpu = i / 100.0;
        inputs.history.append(point);
    }
    const MenuBarItemContent content = MenuBarValueContent::content(MenuBarValueKind::cpu, inputs);
    EXPECT_EQ(content.history.size(), 36);
    EXPECT_DOUBLE_EQ(content.history.first(), 0.61);
    EXPECT_DOUBLE_EQ(content.history.last(), 0.99);
}

// Being active is what a look with onlyWhenActive goes by. Zero tasks still have the text "0" but
// are not active, and an absent timer has empty text with the plain timer symbol.
TEST(MenuBarValueContentTest, TheToDoCountAndTheTimerAreActiveOnlyWhileThereIsSomething) {
    MenuBarValueInputs inputs;
    MenuBarItemContent todo = MenuBarValueContent::content(MenuBarValueKind::todo, inputs);
    EXPECT_EQ(todo.value, QStringLiteral("0"));
    EXPECT_FALSE(todo.active);
    inputs.todoDue = 3;
    todo = MenuBarValueContent::content(MenuBarValueKind::todo, inputs);
    EXPECT_EQ(todo.value, QStringLiteral("3"));
    EXPECT_TRUE(todo.active);
    EXPECT_EQ(todo.symbol, QStringLiteral("checkmark.circle"));

    MenuBarItemContent timer = MenuBarValueContent::content(MenuBarValueKind::timer, inputs);
    EXPECT_TRUE(timer.value.isEmpty());
    EXPECT_EQ(timer.symbol, QStringLiteral("timer"));
    EXPECT_FALSE(timer.active);
    // While a timer is set, its own text, symbol and alert flag are passed on as they are.
    inputs.timer = MenuBarValueInputs::Timer{QStringLiteral("+0:05"), QStringLiteral("brain.head.profile"), true};
    timer = MenuBarValueContent::content(MenuBarValueKind::timer, inputs);
    EXPECT_EQ(timer.value, QStringLiteral("+0:05"));
    EXPECT_EQ(timer.symbol, QStringLiteral("brain.head.profile"));
    EXPECT_TRUE(timer.alert);
    EXPECT_TRUE(timer.active);
}

TEST(MenuBarValueContentTest, ASensorReadingOlderThanFifteenSecondsIsUnavailable) {
    MenuBarValueInputs inputs = withCPU(0, 0);
    platform::HardwareSnapshot hardware;
    hardware.sensors.state = platform::HardwareReadState::available;
    hardware.sensors.values = {
        {QStringLiteral("cpu"), QStringLiteral("CPU Package"), platform::SensorUnit::celsius, 61.5, {}}};
    // Fifteen seconds is still accepted and sixteen is not. The age is taken from the snapshot's
    // own capture time and not from the present, since the fixed moment used here lies far in the
    // past.
    hardware.sensors.capturedAt = sampled.addSecs(-15);
    inputs.snapshot->hardware = hardware;
    EXPECT_EQ(MenuBarValueContent::sensorValue(*inputs.snapshot), 61.5);
    inputs.snapshot->hardware->sensors.capturedAt = sampled.addSecs(-16);
    EXPECT_EQ(MenuBarValueContent::content(MenuBarValueKind::sensor, inputs).value,
              QStringLiteral("Unavailable"));
}

TEST(MenuBarValueSwitchesTest, EachSystemKindHasItsOwnSwitch) {
    for (const MenuBarValueKind kind : allMenuBarValueKinds()) {
        const StatisticsPreferences off;
        // Kinds outside the system group have no switch in these preferences. Asking gives no
        // answer, which is not the same as false, and switching one on returns the preferences
        // unchanged.
        if (!MenuBarValueSwitches::isSystemKind(kind)) {
            EXPECT_FALSE(MenuBarValueSwitches::isShown(kind, off).has_value());
            EXPECT_EQ(MenuBarValueSwitches::withShown(kind, true, off), off);
            continue;
        }
        EXPECT_EQ(MenuBarValueSwitches::isShown(kind, off), false);
        // The change comes back as a new value, and off stays as it was. The loop below then
        // checks that the other system kinds are still off, which catches two kinds sharing one
        // switch.
        const StatisticsPreferences on = MenuBarValueSwitches::withShown(kind, true, off);
        EXPECT_EQ(MenuBarValueSwitches::isShown(kind, on), true) << rawValue(kind).toStdString();
        for (const MenuBarValueKind other : allMenuBarValueKinds()) {
            if (other != kind && MenuBarValueSwitches::isSystemKind(other)) {
                EXPECT_EQ(MenuBarValueSwitches::isShown(other, on), false) << rawValue(other).toStdString();
            }
        }
        EXPECT_EQ(MenuBarValueSwitches::isShown(kind, MenuBarValueSwitches::withShown(kind, false, on)),
                  false);
    }
}

} // namespace
} // namespace talvorn
