/*
 * Checks the short label-and-value facts shown beside the statistics, for processor, memory,
 * network, disk, graphics, temperatures and battery. The tests build snapshots or readings by
 * hand, pass them to the list functions and compare the labels and texts that come back, so
 * rounding, row order and left-out rows are all pinned. Expected texts follow the US English
 * locale, which a test must set before it formats anything, because the default locale is shared
 * by the whole program. Two tests go beyond plain values: one asks the kernel for the loopback
 * address, the other drives the grid widget that displays the facts.
 */
#include "TALVORN/statistics/valueitems/MetricFactLists.h"
#include "TALVORN/statistics/valueitems/BatteryDetails.h"
#include "TALVORN/statistics/valueitems/TemperatureDetails.h"

#include "TALVORN/kit/ExportFormatting.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using namespace MetricFactLists;

// The one name fills both text fields, and the time stays null. The unit defaults to Celsius, so a
// test names a unit just where a reading must not count as a temperature.
platform::SensorReading reading(const char* name, double value, platform::SensorUnit unit = platform::SensorUnit::celsius) {
    return {QString::fromLatin1(name), QString::fromLatin1(name), unit, value, QDateTime()};
}

// Keeps order and duplicates, so a comparison also fails when rows swap places or one appears
// twice.
QStringList labels(const QList<MetricFact>& facts) {
    QStringList result;
    for (const MetricFact& fact : facts)
        result.append(fact.first);
    return result;
}

// Gives the first match. A missing label gives a null string, which compares equal to an empty
// one, so the tests check for absent rows through labels() instead.
QString valueOf(const QList<MetricFact>& facts, const QString& label) {
    for (const MetricFact& fact : facts) {
        if (fact.first == label)
            return fact.second;
    }
    return {};
}

// Sets the default locale for one scope. The destructor puts the C locale back even when a failed
// ASSERT leaves the test early, so later tests don't inherit US English number formats.
struct English {
    English() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    ~English() { QLocale::setDefault(QLocale::c()); }
};

TEST(MetricFactsTest, SharedTextsFollowTheirRules) {
    English english;
    EXPECT_EQ(formatUptime(3000), QStringLiteral("50 min"));
    // Uptime is cut, not rounded: 3599 s is 59.98 minutes and stays at 59.
    EXPECT_EQ(formatUptime(3599), QStringLiteral("59 min"));
    EXPECT_EQ(formatUptime(4000), QStringLiteral("1 h 6 min"));
    EXPECT_EQ(formatUptime(86400), QStringLiteral("1 d 0 h"));
    // Two units at most: 200000 s is 2 days (172800 s) plus 27200 s, which is 7.6 hours and is cut
    // to 7. The minutes are dropped once days appear.
    EXPECT_EQ(formatUptime(200000), QStringLiteral("2 d 7 h"));
    EXPECT_EQ(formatUptime(std::nan("")), QStringLiteral("—"));
    // Small values keep one decimal and 12.6 has none, so both sides of the switch are covered.
    EXPECT_EQ(formatWatts(7.25), QStringLiteral("7.3 W"));
    EXPECT_EQ(formatWatts(12.6), QStringLiteral("13 W"));
    EXPECT_EQ(summaryTemperatureText(SensorSummary{52.44, 61.6}, false), QStringLiteral("52.4 °C · max 62°"));
    EXPECT_EQ(summaryTemperatureText(SensorSummary{52.44, 54}, false), QStringLiteral("52.4 °C"));
    // The maximum appears from 3 degrees above the average: 53 - 50 = 3 shows it, while 52.9 in
    // the next check is 2.9 above and doesn't. The average keeps one decimal, the maximum none.
    EXPECT_EQ(summaryTemperatureText(SensorSummary{50, 53}, false), QStringLiteral("50.0 °C · max 53°"));
    EXPECT_EQ(summaryTemperatureText(SensorSummary{50, 52.9}, false), QStringLiteral("50.0 °C"));
    EXPECT_FALSE(summaryTemperatureText(std::nullopt, false));

    // Only Celsius readings count as temperatures, and only watts as power, by name prefix.
    const QList<platform::SensorReading> readings{reading("CPU Core 1", 50), reading("CPU power", 80),
                                                  reading("CPU power", 14.5, platform::SensorUnit::watts),
                                                  reading("GPU", 40)};
    // Two of the four readings count: (50 + 80) / 2 = 65. The 14.5 W reading has the wrong unit
    // and GPU the wrong prefix.
    const auto cpu = sensorSummary(QStringLiteral("CPU"), readings);
    ASSERT_TRUE(cpu);
    EXPECT_DOUBLE_EQ(cpu->average, 65);
    EXPECT_DOUBLE_EQ(cpu->highest, 80);
    // The Celsius reading of the same name comes first in the list, so the lookup must match the
    // unit as well as the name.
    EXPECT_EQ(sensorWatts(QStringLiteral("CPU power"), readings), 14.5);
    EXPECT_FALSE(sensorWatts(QStringLiteral("GPU power"), readings));

    // Ranges include both ends, so 0-7 is 8 cores, and the trailing newline must not spoil the
    // parse.
    EXPECT_EQ(coreLayoutFrom(QStringLiteral("0-7\n"), QStringLiteral("8-15")).value().performance, 8);
    // Separate ranges add up: 0-3 and 8-11 are 4 + 4 = 8 cores.
    EXPECT_EQ(coreLayoutFrom(QStringLiteral("0-3,8-11"), QStringLiteral("4-7")).value().performance, 8);
    // A layout needs both lists. Without the second one, or with a range that runs backwards as in
    // the next check, there is no layout at all rather than a partial one.
    EXPECT_FALSE(coreLayoutFrom(QStringLiteral("0-7"), std::nullopt));
    EXPECT_FALSE(coreLayoutFrom(QStringLiteral("7-0"), QStringLiteral("8")));
}

TEST(MetricFactsTest, ListsLeaveOutWhatIsMissing) {
    English english;
    Inputs none;
    EXPECT_TRUE(cpu(none).isEmpty());
    // The layout is an input of its own, so it gives a fact even without a snapshot: 4 + 6 = 10
    // cores.
    none.cores = CoreLayout{4, 6};
    EXPECT_EQ(cpu(none), (QList<MetricFact>{{QStringLiteral("Cores"), QStringLiteral("10 · 4P + 6E")}}));
    EXPECT_TRUE(memory(none).isEmpty() && network(none).isEmpty() && disk(none).isEmpty() && gpu(none).isEmpty());

    StatisticsSnapshot snapshot;
    // The two shares add up to 1.03, more than a whole, which leaves an idle share of -0.03. The
    // list must show that as zero.
    snapshot.cpu = CPULoad{0.9, 0.13, {}};
    SystemStatistics system;
    system.loadAverages = {2.4667, 2.1};
    snapshot.system = system;
    Inputs inputs;
    // The inputs point at the snapshot, so later changes to it show up in the next call without
    // setting this again. The snapshot has to outlive the inputs.
    inputs.snapshot = &snapshot;
    EXPECT_EQ(labels(cpu(inputs)), (QStringList{QStringLiteral("Idle"), QStringLiteral("Up for")}))
        << "two load averages give no load fact, and a system without its processor read gives no cores or chip";
    EXPECT_EQ(valueOf(cpu(inputs), QStringLiteral("Idle")), formatPercent(0.0)) << "never a negative idle share";

    // The machine's description and the program's own footprint come with the system values.
    system.uptime = 200000;
    system.information.logicalCores = 16;
    system.information.processor = QStringLiteral("AMD Ryzen 7 5800X 8-Core Processor");
    // Shifting by 20 turns 96 into mebibytes, which the memory list prints as 96 MiB.
    system.ownFootprint = 96ULL << 20;
    // The snapshot holds a copy of the system values, so each change to the local one must be
    // assigned again before the lists can see it.
    snapshot.system = system;
    EXPECT_EQ(labels(cpu(inputs)), (QStringList{QStringLiteral("Idle"), QStringLiteral("Cores"), QStringLiteral("Up for"),
                                                QStringLiteral("Chip")}));
    EXPECT_EQ(valueOf(cpu(inputs), QStringLiteral("Cores")), QStringLiteral("16 cores · 16 threads"))
        << "without a physical count the logical one stands for both";
    system.information.physicalCores = 8;
    snapshot.system = system;
    EXPECT_EQ(valueOf(cpu(inputs), QStringLiteral("Cores")), QStringLiteral("8 cores · 16 threads"));
    EXPECT_EQ(valueOf(cpu(inputs), QStringLiteral("Up for")), QStringLiteral("2 d 7 h"));
    EXPECT_EQ(valueOf(cpu(inputs), QStringLiteral("Chip")), QStringLiteral("AMD Ryzen 7 5800X 8-Core Processor"));
    inputs.cores = CoreLayout{4, 6};
    EXPECT_EQ(valueOf(cpu(inputs), QStringLiteral("Cores")), QStringLiteral("10 · 4P + 6E")) << "a hybrid layout wins";
    // Takes the layout away again, so that the checks below run without it.
    inputs.cores.reset();
    EXPECT_EQ(labels(memory(inputs)), QStringList{QStringLiteral("TALVORN uses")});
    EXPECT_EQ(valueOf(memory(inputs), QStringLiteral("TALVORN uses")), QStringLiteral("96 MiB"));
    // Fresh system values drop the footprint set above. Otherwise the exact comparison of the
    // memory list below would find a third row for the program's own use.
    snapshot.system = SystemStatistics{};
    snapshot.system->loadAverages = {2.4667, 2.1};

    platform::MemoryMetrics memoryMetrics{16ULL << 30, 4ULL << 30, 2ULL << 30, 1ULL << 30, 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    memoryMetrics.swap = 1ULL << 30;
    memoryMetrics.swapTotal = 4ULL << 30;
    snapshot.memory = memoryMetrics;
    // The first figure of the metrics, 16 GiB, becomes the installed amount. The swap row pairs
    // the used swap with its total.
    EXPECT_EQ(memory(inputs), (QList<MetricFact>{{QStringLiteral("Swap"), QStringLiteral("1 GiB of 4 GiB")},
                                                 {QStringLiteral("Installed"), QStringLiteral("16 GiB")}}));

    platform::NetworkCounter counter;
    counter.name = QStringLiteral("wlp3s0");
    counter.received = 1500;
    counter.receiveErrors = 1000;
    counter.dropped = 234;
    snapshot.interface = counter;
    // The caller decides what is wireless, so the test needs no real network device. Here a name
    // starting with wl counts.
    inputs.isWireless = [](const QString& name) { return name.startsWith(QStringLiteral("wl")); };
    const QList<MetricFact> net = network(inputs);
    // The hyphen in the expected text is the non-breaking one, U+2011. A plain hyphen would fail
    // the comparison.
    EXPECT_EQ(valueOf(net, QStringLiteral("Connection")), QStringLiteral("wlp3s0 · Wi\u2011Fi"));
    // Errors and drops are summed, 1000 + 234, and the thousands separator comes from the English
    // locale.
    EXPECT_EQ(valueOf(net, QStringLiteral("Errors")), QStringLiteral("1,234"));
    // The counter was given bytes and errors but no packet counts, so that row must be missing.
    EXPECT_FALSE(labels(net).contains(QStringLiteral("Packets in · out")));

    platform::HardwareSnapshot hardware;
    platform::DriveHealthReading drive;
    platform::NVMeHealth health;
    // Wear can pass 100 percent. The life left would be 100 - 103 = -3, and the list must stop at
    // 0.
    health.enduranceUsedPercent = 103;
    health.bytesWritten = QStringLiteral("12 TB");
    health.powerOnHours = QStringLiteral("4,100");
    drive.nvme = health;
    // An empty reading comes first, so the list has to look past it to find the drive that reports
    // its health.
    hardware.drives = {platform::DriveHealthReading{}, drive};
    platform::GPUReading withTemperature;
    withTemperature.temperature = 48;
    // Lies halfway between two whole numbers, and the list below is expected to round it up to
    // 1300 MHz.
    withTemperature.coreMHz = 1299.5;
    hardware.gpu.devices = {withTemperature};
    // A second candidate for the graphics temperature. It must neither replace the device's own 48
    // nor add another row.
    hardware.sensors.values = {reading("GPU die", 70)};
    snapshot.hardware = hardware;
    const QList<MetricFact> ssd = disk(inputs);
    EXPECT_EQ(valueOf(ssd, QStringLiteral("SSD life left")), QStringLiteral("0 %"));
    EXPECT_EQ(valueOf(ssd, QStringLiteral("Warnings")), QStringLiteral("None"));
    EXPECT_FALSE(labels(ssd).contains(QStringLiteral("Disk temperature")));
    // Disks measured by the kernel's drive monitor: one needs no name, several are told apart.
    platform::DriveHealthReading sda;
    sda.bsdName = QStringLiteral("sda");
    sda.temperature = 31;
    // Two drives, but just one has a temperature, so the label stays general. The number of
    // measured drives decides, not the number of drives.
    snapshot.hardware->drives = {drive, sda};
    EXPECT_EQ(valueOf(disk(inputs), QStringLiteral("Disk temperature")), platform::formatTemperature(31, false));
    platform::DriveHealthReading sdb = sda;
    sdb.bsdName = QStringLiteral("sdb");
    sdb.temperature = 44;
    snapshot.hardware->drives = {sda, sdb};
    EXPECT_EQ(labels(disk(inputs)), (QStringList{QStringLiteral("sda temperature"), QStringLiteral("sdb temperature")}));
    EXPECT_EQ(valueOf(disk(inputs), QStringLiteral("sdb temperature")), platform::formatTemperature(44, false));
    // Puts back the hardware values as they were before the drives were swapped. The local copy
    // never changed, since the snapshot holds its own.
    snapshot.hardware = hardware;
    const QList<MetricFact> graphics = gpu(inputs);
    EXPECT_EQ(valueOf(graphics, QStringLiteral("Frequency")), QStringLiteral("1300 MHz"));
    EXPECT_EQ(valueOf(graphics, QStringLiteral("Temperature")), platform::formatTemperature(48, false))
        << "the reading's own temperature wins over the sensors";
    EXPECT_EQ(labels(graphics).count(QStringLiteral("Temperature")), 1);
}

TEST(MetricFactsTest, AnInterfaceAddressIsTheKernelsAndEachNameGetsItsOwn) {
    // Needs a machine whose loopback interface is up with the usual address.
    EXPECT_EQ(interfaceAddress(QStringLiteral("lo")), std::optional<QString>(QStringLiteral("127.0.0.1")));
    // The kept answer belongs to its name only.
    EXPECT_EQ(interfaceAddress(QStringLiteral("talvorn-none0")), std::nullopt);
    // Asking for lo again after another name shows that the answer in between did not stick, by
    // comparing it with a direct lookup.
    EXPECT_EQ(interfaceAddress(QStringLiteral("lo")), lookUpInterfaceAddress(QStringLiteral("lo")));
}

TEST(MetricFactsTest, TheGridKeepsItsCellsAndHidesWhenEmpty) {
    MetricFacts grid;
    grid.setFacts({{QStringLiteral("A"), QStringLiteral("1")}, {QStringLiteral("B"), QStringLiteral("2")}});
    // A top-level widget counts as hidden until it is shown, so setting facts must itself make the
    // grid visible.
    EXPECT_FALSE(grid.isHidden());
    // Remembers the first cell by its pointer. After a change of value alone, from 1 to 3, the
    // same widget must still be there.
    QWidget* first = grid.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).value(0);
    grid.setFacts({{QStringLiteral("A"), QStringLiteral("3")}, {QStringLiteral("B"), QStringLiteral("2")}});
    EXPECT_EQ(grid.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).value(0), first) << "updated in place";
    grid.setFacts({});
    EXPECT_TRUE(grid.isHidden());
}

} // namespace
} // namespace talvorn

namespace talvorn {
namespace {

TEST(TemperatureDetailsTest, SensorsGatherIntoGroupsWithTheirFacts) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The readings mix units on purpose: CPU power comes as 0.04 W, as 9 W and as 60 degrees.
    // Grouping has to go by unit first and by name second.
    const QList<platform::SensorReading> readings{
        reading("CPU Core 1", 50), reading("CPU Core 2", 58.4), reading("GPU power", 7, platform::SensorUnit::watts),
        reading("CPU power", 0.04, platform::SensorUnit::watts), reading("CPU power", 9, platform::SensorUnit::watts),
        reading("CPU power", 60), reading("Storage SSD", 41), reading("DC input voltage", 20.1234, platform::SensorUnit::volts)};
    const QList<SensorGroups::Group> groups = SensorGroups::groups(readings);
    ASSERT_EQ(groups.size(), 2) << "a watt reading never joins a temperature group";
    EXPECT_EQ(groups[0].id, QStringLiteral("CPU"));
    EXPECT_EQ(groups[0].count, 3) << "a Celsius reading named CPU power is a CPU temperature";
    EXPECT_EQ(groups[1].id, QStringLiteral("Storage"));
    // The numbers are average, highest and count. With a count of 1, as for the storage group
    // below, the tooltip is just the name.
    const SensorGroups::Group pair{QStringLiteral("CPU"), QStringLiteral("cpu"), 54.2, 58.4, 2};
    EXPECT_EQ(SensorGroups::tooltip(pair, false), QStringLiteral("Average of 2 sensors, the warmest at 58.4 °C"));
    EXPECT_EQ(SensorGroups::tooltip(groups[1], false), QStringLiteral("Storage"));
    // The second argument is the full width. A highest reading of 110 fills all 60, and one of 2
    // still gets 6.
    EXPECT_DOUBLE_EQ(SensorGroups::barFill({{}, {}, 0, 110, 1}, 60), 60);
    EXPECT_DOUBLE_EQ(SensorGroups::barFill({{}, {}, 0, 2, 1}, 60), 6);

    // Fan numbers start at 0 here and at 1 in the labels. Speeds are rounded, and the third fan
    // reports none, so it gets no row.
    const QList<platform::FanReading> fans{{0, 1199.5, {}, {}, {}, {}}, {1, 2400.2, {}, {}, {}, {}}, {2, std::nullopt, {}, {}, {}, {}}};
    // The 9 W reading further down the list doesn't stand in for the first CPU power reading when
    // that one is too small.
    EXPECT_EQ(SensorGroups::facts(readings, fans, false),
              (QList<MetricFact>{{QStringLiteral("Fan 1"), QStringLiteral("1200 rpm")},
                                 {QStringLiteral("Fan 2"), QStringLiteral("2400 rpm")},
                                 {QStringLiteral("Graphics"), QStringLiteral("7.0 W")}}))
        << "the first CPU power reading is below 0.05 W, so the row is left out";
    // With true as the last argument the voltage reading gives a row, 20.1234 V shown to two
    // decimals. With false above, the same readings gave none.
    EXPECT_EQ(SensorGroups::facts(readings, {}, true).last(),
              (MetricFact{QStringLiteral("Adapter voltage"), QStringLiteral("20.12 V")}));
    QLocale::setDefault(QLocale::c());
}

} // namespace
} // namespace talvorn

namespace talvorn {
namespace {

// Joins label and value so that one comparison covers both, along with the row order.
QStringList rowLabels(const QList<BatteryDetails::Row>& rows) {
    QStringList result;
    for (const BatteryDetails::Row& row : rows)
        result.append(row.label + QLatin1Char('=') + row.value);
    return result;
}

TEST(BatteryDetailsTest, RowsFollowTheReadingAndLeaveOutWhatIsMissing) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    BatterySnapshot empty;
    EXPECT_EQ(rowLabels(BatteryDetails::stateRows(empty)),
              (QStringList{QStringLiteral("State=") + empty.statusText(), QStringLiteral("Power source=Power source unavailable")}));
    EXPECT_EQ(rowLabels(BatteryDetails::compactRows(empty)), QStringList{QStringLiteral("Power source=Power source unavailable")});

    BatterySnapshot s;
    // 135 minutes are 2 h 15 min. The charging flag picks the label: time left when false, time to
    // full when true.
    s.minutesRemaining = 135;
    s.isCharging = false;
    s.designCapacity = 0;
    s.fullChargeCapacity = 5100;
    s.remainingCapacity = 5200;
    s.voltageMillivolts = 12500;
    s.currentMilliamps = -1000;
    EXPECT_TRUE(rowLabels(BatteryDetails::stateRows(s)).contains(QStringLiteral("Time left=2 h 15 min")));
    s.isCharging = true;
    s.minutesRemaining = 59;
    EXPECT_TRUE(rowLabels(BatteryDetails::stateRows(s)).contains(QStringLiteral("Time to full=59 min")));
    // Power is 12.5 V times 1 A. The word out follows from the negative current, even though the
    // charging flag is set at this point.
    EXPECT_EQ(rowLabels(BatteryDetails::derivedRows(s)), QStringList{QStringLiteral("Battery power=12.5 W out")})
        << "no health from a design capacity of 0, no charge above the full charge";
    s.currentMilliamps = 0;
    EXPECT_EQ(rowLabels(BatteryDetails::derivedRows(s)), QStringList{QStringLiteral("Battery power=Resting")});

    // The sensors' temperature shows only when the battery reports none.
    EXPECT_EQ(rowLabels(BatteryDetails::sensorRows(s, 31)), QStringList{QStringLiteral("Battery temperature=31.0 °C")});
    s.temperatureCelsius = 30;
    EXPECT_EQ(rowLabels(BatteryDetails::sensorRows(s, 31)), QStringList{QStringLiteral("Sensors=Turn on System sampling")});
    // The battery's own temperature is enough, so the second argument may be null here.
    EXPECT_EQ(BatteryDetails::batteryTemperature(s, nullptr), 30);
    QLocale::setDefault(QLocale::c());
}

TEST(BatteryDetailsTest, TheFlowsDrawIsWorkedOutOrMeasuredNeverBoth) {
    English english;
    BatterySnapshot s;
    s.designCapacity = 5000;
    s.fullChargeCapacity = 4600;
    // Keeps the sensors' 31 degrees out of every case below, so the sensor rows depend on the flow
    // figures alone. The capacities give a health of 4600 / 5000 = 92 percent.
    s.temperatureCelsius = 30;
    using Part = BatteryFlowFigures::Part;
    // The figures are the adapter's watts and whether they were worked out, then the same pair for
    // the computer's draw, then its parts. A worked-out draw belongs to the derived rows with an
    // approximation sign, a measured one to the sensor rows. A worked-out adapter value, like the
    // 18 W one, gets no row.
    const struct {
        const char* what;
        std::optional<BatteryFlowFigures> flow;
        QStringList derived;
        QStringList sensors;
    } cases[] = {
        {"no flow", std::nullopt, {QStringLiteral("Health=92 % of new")}, {QStringLiteral("Sensors=Turn on System sampling")}},
        {"a flow without figures", BatteryFlowFigures{}, {QStringLiteral("Health=92 % of new")},
         {QStringLiteral("Sensors=Turn on System sampling")}},
        {"worked out from the battery", BatteryFlowFigures{std::nullopt, false, 11.5, true, {}},
         {QStringLiteral("Health=92 % of new"), QStringLiteral("Computer uses=≈ 11.5 W")},
         {QStringLiteral("Sensors=Turn on System sampling")}},
        {"measured, with an adapter worked out from it",
         BatteryFlowFigures{18.0, true, 131.6, false, {Part{QStringLiteral("CPU"), 4.24}, Part{QStringLiteral("GPU"), 0.4}}},
         {QStringLiteral("Health=92 % of new")},
         {QStringLiteral("Computer uses=132 W"), QStringLiteral("CPU=4.2 W"), QStringLiteral("GPU=0.4 W")}},
        {"a measured adapter and a draw worked out from it", BatteryFlowFigures{60.0, false, 57.5, true, {}},
         {QStringLiteral("Health=92 % of new"), QStringLiteral("Computer uses=≈ 57.5 W")},
         {QStringLiteral("Adapter input=60.0 W")}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rowLabels(BatteryDetails::derivedRows(s, c.flow)), c.derived) << c.what;
        EXPECT_EQ(rowLabels(BatteryDetails::sensorRows(s, 31, c.flow)), c.sensors) << c.what;
    }
    // The short list takes the first two worked-out rows: the draw comes in after the health.
    const BatteryFlowFigures workedOut{std::nullopt, false, 11.5, true, {}};
    EXPECT_TRUE(rowLabels(BatteryDetails::compactRows(s, workedOut)).contains(QStringLiteral("Computer uses=≈ 11.5 W")));
    // 11.5 V at 1 A gives a battery power row, which comes before the draw. The draw is now third
    // and falls out of the first two.
    s.voltageMillivolts = 11'500;
    s.currentMilliamps = -1'000;
    EXPECT_FALSE(rowLabels(BatteryDetails::compactRows(s, workedOut)).contains(QStringLiteral("Computer uses=≈ 11.5 W")))
        << "health and battery power come first";
}

} // namespace
} // namespace talvorn
