/*
 * Exercises the menu bar value panels and the insight widgets against a real statistics controller
 * fed by a scripted sampler and a fake clock. A test builds a Panels, adjusts sampler.next, calls
 * read() to bring readings into the controller's history, then checks the texts, rows and chart
 * sizes that result. Changes to sampler.next count only for readings taken afterwards. Battery
 * figures take another path: callbacks look at the fixture's own fields, and the battery insight
 * is told to look again with refresh(). Widgets are declared after the Panels they point into, so
 * they go first.
 */
#include "TALVORN/statistics/valueitems/MenuBarValuePanel.h"

#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/V3AreaChart.h"
#include "TALVORN/kit/ExportFormatting.h"
#include "TALVORN/statistics/core/StatisticsAlertsController.h"
#include "TALVORN/statistics/core/StatisticsController.h"
#include "TALVORN/statistics/core/StatisticsPreferencesStore.h"
#include "TALVORN/statistics/valueitems/BatteryRecentChart.h"
#include "TALVORN/statistics/valueitems/MetricFactLists.h"
#include "TALVORN/statistics/valueitems/TemperatureDetails.h"
#include "platform/sensors/DriveHealthReader.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/platform/sensors/HardwareFixtures.h"
#include "tests/statistics/StatisticsStandIns.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLocale>
#include <QVBoxLayout>
#include <algorithm>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// The 64-bit type matters: 16 * GiB is 2^34, more than 32 bits can hold.
constexpr quint64 GiB = 1ULL << 30;

// Answers each read at once with the scripted reading, one second further each time.
class ScriptedSampler final : public StatisticsSampling {
public:
    // The template for the readings to come. sample() copies it and fills in the time, the ticks
    // and the traffic, so the template itself is never changed by a read.
    RawStatisticsSample next;
    double uptime = 100;
    quint32 ticks = 0;

    QFuture<std::optional<RawStatisticsSample>> sample(bool, StatisticsScope, platform::HardwarePreferences,
                                                       std::shared_ptr<std::atomic_bool>) override {
        // Working on a copy keeps the template's counters at their starting values, so the traffic
        // added below is a running total that depends on uptime alone.
        RawStatisticsSample sample = next;
        uptime += 1;
        ticks += 100;
        sample.uptime = uptime;
        sample.capturedAt = QDateTime::fromSecsSinceEpoch(1'700'000'000 + qint64(uptime), Qt::UTC);
        // Ticks are cumulative, as a kernel counts them, so a load can only come from the
        // difference between two readings. The two entries stand for two cores with different
        // shares of busy time.
        sample.cpu = QList<CPUTicks>{{ticks / 4, ticks / 8, ticks * 5 / 8, 0}, {ticks / 2, ticks / 4, ticks / 4, 0}};
        if (sample.interfaces)
            for (platform::NetworkCounter& counter : *sample.interfaces) {
                // Uptime grows by one second a read, so the total grows by 1,300,000 bytes a
                // second: 132.6 million at uptime 102, 133.9 million at 103. The rate is therefore
                // the same between any two neighbouring readings.
                counter.received += quint64(uptime) * 1'300'000;
                counter.sent += quint64(uptime) * 200'000;
            }
        // The future is already finished when it is returned, so no thread or timer is involved in
        // answering.
        return QtFuture::makeReadyFuture(std::optional<RawStatisticsSample>(sample));
    }
};

using statisticstesting::NoLifecycle;
using statisticstesting::NoNotifications;

// Builds a reading with an invalid time stamp. The unit defaults to Celsius, so only a sensor of
// another kind has to name its unit.
platform::SensorReading sensor(const char* id, const char* name, double value,
                               platform::SensorUnit unit = platform::SensorUnit::celsius) {
    return {QString::fromLatin1(id), QString::fromLatin1(name), unit, value, QDateTime()};
}

// Holds everything a panel depends on. Members are built in the order written and destroyed in
// reverse, so the controller has to stay below the store, sampler, monitor, clock and alerts it is
// given.
struct Panels {
    platform::FakeContinuousClock clock;
    platform::FakeDefaults defaults;
    StatisticsPreferencesStore store{defaults};
    ScriptedSampler sampler;
    NoLifecycle monitor;
    NoNotifications notifications;
    StatisticsAlertsController alerts{notifications};
    StatisticsController controller{{store, sampler, monitor, clock, alerts, nullptr, false}};
    std::optional<BatterySnapshot> battery;
    std::optional<BatteryFlowFigures> flow;
    bool batteryOn = true;
    QList<BatterySnapshot> recent;
    QList<TalvornDestination> opened;

    Panels() {
        // The expected texts use English number formats such as "2.47", so the default locale is
        // fixed here and not taken from the machine. The destructor sets it to the C locale.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        RawStatisticsSample& next = sampler.next;
        next.memory = platform::MemoryMetrics{16 * GiB, 6 * GiB, 2 * GiB, 1 * GiB, 2 * GiB, 3 * GiB, std::nullopt, 4 * GiB, 8 * GiB};
        platform::NetworkCounter eth;
        eth.name = QStringLiteral("eth0");
        eth.index = 2;
        next.interfaces = QList<platform::NetworkCounter>{eth};
        next.primaryInterface = QStringLiteral("eth0");
        // The first volume has an identity of its own and the second has none, which lets a test
        // see that the mount path then serves as the key.
        next.volumes = QList<VolumeMetrics>{
            {QStringLiteral("System Disk"), QStringLiteral("/"), 500'000'000'000, 120'000'000'000, QStringLiteral("1:2:/")},
            {QStringLiteral("Photos"), QStringLiteral("/run/media/ann/Photos"), 64'000'000'000, 60'000'000'000, std::nullopt}};
        SystemStatistics system;
        system.pressure = platform::MemoryPressure::warning;
        system.thermal = platform::ThermalLevel::fair;
        system.loadAverages = {2.4667, 2.1, 1.9};
        next.system = system;
        platform::HardwareSnapshot hardware;
        // Deliberately not sorted by temperature, and with one sensor in watts, so that ordering
        // and filtering by unit have something to do.
        hardware.sensors.values = {sensor("TC0P", "CPU Package", 45.0), sensor("TG0P", "GPU Die", 91.2),
                                   sensor("TH0a", "Storage SSD", 60.0), sensor("PSTR", "System Power", 30,
                                                                                platform::SensorUnit::watts)};
        // The first fan's speed needs rounding, and the second has no speed at all.
        hardware.sensors.fans = {{0, 1999.5, 1200, 5000, std::nullopt, std::nullopt}, {1, std::nullopt, {}, {}, {}, {}}};
        platform::GPUReading gpu;
        gpu.id = 7;
        gpu.name = QStringLiteral("Radeon 780M");
        gpu.utilization = 37;
        hardware.gpu.devices = {gpu};
        next.hardware = hardware;
        BatterySnapshot reading;
        reading.percentage = 81;
        reading.isPresent = true;
        reading.isCharging = false;
        reading.health = QStringLiteral("Good");
        reading.cycles = 212;
        reading.designCapacity = 5000;
        reading.fullChargeCapacity = 4600;
        reading.temperatureCelsius = 31;
        battery = reading;
    }
    ~Panels() { QLocale::setDefault(QLocale::c()); }

    // Takes count readings one after the other and waits for each to arrive in the history.
    // ASSERT_TRUE needs a void function, and a failure leaves only read(), not the test that
    // called it.
    void read(int count) {
        controller.setEnabled(true);
        for (int i = 0; i < count; ++i) {
            // The newest id is compared and not the list's size, since an id still grows if an old
            // entry is dropped as a new one joins. An empty history counts as 0.
            const auto before = controller.history().isEmpty() ? 0 : controller.history().last().id;
            controller.refresh(false);
            ASSERT_TRUE(testing::waitUntil(
                [&] { return !controller.history().isEmpty() && controller.history().last().id > before; }));
        }
    }

    // The callbacks capture this and look up the fields at each call, so a test can change
    // battery, flow or recent after a widget exists. The Panels must outlive whatever holds the
    // result.
    MenuBarValuePanel::Dependencies dependencies() {
        return {&controller,
                {[this] { return battery; }, [this] { return batteryOn; }, [this] { return controller.isEnabled(); }, &controller,
                 [this] { return recent; }, {}, [this] { return flow; }},
                [this](TalvornDestination page) { opened.append(page); },
                [](MenuBarValueKind kind) -> QWidget* {
                    // Only keep awake gets a detail widget here; the other kinds get null. The
                    // object name is what the test searches for to see that the detail ended up
                    // inside the panel.
                    if (kind != MenuBarValueKind::keepAwake)
                        return nullptr;
                    auto* detail = new QWidget;
                    detail->setObjectName(QStringLiteral("tileDetail"));
                    return detail;
                }};
    }
};

TEST(MenuBarValuePanelTest, EachKindHasItsHeadingAndOpensItsPage) {
    Panels p;
    p.read(3);
    // The panel is built anew for each offered kind and destroyed at the end of the pass, while
    // p.opened collects the pages over the whole loop.
    for (const MenuBarValueKind kind : offeredMenuBarValueKinds()) {
        MenuBarValuePanel panel(p.dependencies(), kind);
        panel.show();
        auto* open = panel.findChild<QAbstractButton*>(QStringLiteral("openInTalvorn"));
        ASSERT_TRUE(open);
        open->click();
        ASSERT_FALSE(p.opened.isEmpty());
        EXPECT_EQ(p.opened.last(), MenuBarValuePanel::page(kind)) << rawValue(kind).toStdString();
        // Gives the panel its natural size before the picture is taken.
        panel.adjustSize();
        testing::writeShot(panel, QStringLiteral("value-panel-") + rawValue(kind));
    }
    MenuBarValuePanel keepAwake(p.dependencies(), MenuBarValueKind::keepAwake);
    EXPECT_TRUE(keepAwake.findChild<QWidget*>(QStringLiteral("tileDetail"))) << "the extras show their tile's detail";
    EXPECT_EQ(MenuBarValuePanel::page(MenuBarValueKind::storage), TalvornDestination::system);
    EXPECT_EQ(MenuBarValuePanel::page(MenuBarValueKind::power), TalvornDestination::battery);
    // The microphone is not among the offered kinds, so the loop above does not reach it, yet it
    // still has a page.
    EXPECT_EQ(MenuBarValuePanel::page(MenuBarValueKind::microphone), TalvornDestination::sound);
}

// The machine's description and the program's own footprint reach the facts the panels show.
TEST(MenuBarValuePanelTest, TheProcessorFactsNameTheChipItsCoresAndTheUptimeAndMemoryTheProgramsOwnUse) {
    Panels p;
    // A reference into the template, so these values have to be set before read() copies them into
    // a reading.
    SystemStatistics& system = *p.sampler.next.system;
    system.information.processor = QStringLiteral("AMD Ryzen 7 7840U w/ Radeon 780M Graphics");
    system.information.physicalCores = 8;
    system.information.logicalCores = 16;
    // 200,000 seconds are 2 days (172,800) and 27,200 seconds more, which is 7 whole hours. The
    // remaining 33 minutes are dropped in "2 d 7 h".
    system.uptime = 200000;
    // Shifting by 20 turns mebibytes into bytes, so this is the "212 MiB" looked for below.
    system.ownFootprint = 212ULL << 20;
    p.read(2);
    // Gathers the facts of every grid below the panel, so the checks do not depend on which grid a
    // fact sits in.
    const auto factsOf = [](QWidget& panel) {
        QList<MetricFact> all;
        for (const MetricFacts* grid : panel.findChildren<MetricFacts*>())
            all += grid->facts();
        return all;
    };
    MenuBarValuePanel cpu(p.dependencies(), MenuBarValueKind::cpu);
    cpu.show();
    const auto has = [](const QList<MetricFact>& facts, const QString& label, const QString& value) {
        return facts.contains(MetricFact{label, value});
    };
    // The facts are collected again at each try, because the panel may fill them only after it is
    // shown. The list used by the next checks is taken once this has succeeded.
    ASSERT_TRUE(testing::waitUntil([&] { return has(factsOf(cpu), QStringLiteral("Chip"), *system.information.processor); }))
        << "waited for the processor's model among the facts";
    const QList<MetricFact> facts = factsOf(cpu);
    EXPECT_TRUE(has(facts, QStringLiteral("Cores"), QStringLiteral("8 cores · 16 threads")));
    EXPECT_TRUE(has(facts, QStringLiteral("Up for"), QStringLiteral("2 d 7 h")));
    cpu.adjustSize();
    testing::writeShot(cpu, QStringLiteral("statistics-cpu-facts"));

    MenuBarValuePanel memory(p.dependencies(), MenuBarValueKind::memory);
    memory.show();
    EXPECT_TRUE(testing::waitUntil([&] { return has(factsOf(memory), QStringLiteral("TALVORN uses"), QStringLiteral("212 MiB")); }))
        << "waited for the program's own memory among the facts";
}

TEST(MenuBarValuePanelTest, WithoutAReadingTheInsightsShowDashesAndLeaveOutWhatNeedsIt) {
    Panels p;
    // read() is never called here, so the controller's history is empty and each insight is
    // checked in the state it has right after construction.
    CPUInsight cpu(p.controller, true);
    EXPECT_EQ(cpu.headline()->value(), QStringLiteral("—"));
    EXPECT_FALSE(cpu.headline()->detail());
    EXPECT_TRUE(cpu.lines().isEmpty());
    EXPECT_TRUE(cpu.coreLoads().isEmpty());
    MemoryInsight memory(p.controller, true);
    EXPECT_EQ(memory.headline()->value(), QStringLiteral("—"));
    EXPECT_FALSE(memory.gaugeValue());
    EXPECT_TRUE(memory.composition().isEmpty());
    EXPECT_FALSE(memory.chart()) << "the compact memory insight has no chart";
    NetworkInsight network(p.controller, true);
    EXPECT_EQ(network.download()->value(), QStringLiteral("—"));
    EXPECT_FALSE(network.interfaceName());
    StorageInsight storage(p.controller);
    EXPECT_TRUE(storage.volumes().isEmpty());
    SensorsInsight sensors(p.controller, 3);
    EXPECT_TRUE(sensors.saysNoReadings());
    EXPECT_TRUE(sensors.rows().isEmpty());
    GPUInsight gpu(p.controller);
    EXPECT_EQ(gpu.headline()->value(), QStringLiteral("—"));
    EXPECT_FALSE(gpu.headline()->detail());
}

TEST(MenuBarValuePanelTest, InsightsFollowTheReadingInTheUsersUnits) {
    Panels p;
    // The insights are built before the first reading and not refreshed by hand, so the checks
    // also show that they follow the controller by themselves.
    CPUInsight cpu(p.controller, false);
    MemoryInsight memory(p.controller, false);
    NetworkInsight network(p.controller, false);
    StorageInsight storage(p.controller);
    GPUInsight gpu(p.controller);
    p.read(3);

    EXPECT_EQ(cpu.headline()->detail(), QStringLiteral("load 2.47"));
    ASSERT_EQ(cpu.lines().size(), 2);
    EXPECT_EQ(cpu.coreLoads().size(), 2);
    EXPECT_EQ(cpu.coreLegend(), QStringLiteral("2 cores"));
    // A load needs two readings to compare, so three readings give two values. The GPU reports its
    // use directly, which is why its chart below has all three.
    EXPECT_EQ(cpu.chart()->values().size(), 2) << "the first reading has no load yet";

    // Programs 6, kernel 2 and zswap 1 of 16 GiB, named as Linux names them.
    EXPECT_EQ(memory.headline()->value(), formatPercent(9.0 / 16));
    EXPECT_EQ(memory.headline()->detail(), QStringLiteral("9 GiB of 16 GiB"));
    // This is not the used share, which would be 9 / 16 = 0.5625.
    EXPECT_EQ(memory.gaugeValue(), 0.55);
    const QMap<QString, QString> parts = memory.composition();
    // What the three used parts leave over: 16 - 9 = 7 GiB.
    EXPECT_EQ(parts.value(QStringLiteral("Free")), QStringLiteral("7 GiB"));
    EXPECT_EQ(parts.value(QStringLiteral("Swap used")), QStringLiteral("2 GiB"));
    EXPECT_EQ(parts.value(QStringLiteral("Programs")), QStringLiteral("6 GiB"));
    EXPECT_EQ(parts.value(QStringLiteral("Kernel")), QStringLiteral("2 GiB"));
    EXPECT_EQ(parts.value(QStringLiteral("zswap and zram")), QStringLiteral("1 GiB"));

    EXPECT_EQ(network.interfaceName(), QStringLiteral("eth0"));
    EXPECT_EQ(network.download()->value(), formatDataRate(1'300'000, ByteUnitBase::binary, false));
    // The preferences are copied, changed and set back as a whole. No reading follows, so the new
    // text must come from the reading already held: 1,300,000 bytes a second times 8 is 10.4
    // Mbit/s.
    StatisticsPreferences preferences = p.controller.preferences();
    StatisticsOptions options = preferences.effectiveOptions();
    options.networkBits = true;
    options.units = QStringLiteral("decimal");
    preferences.advanced = options.normalized();
    p.controller.setPreferences(preferences);
    EXPECT_EQ(network.download()->value(), QStringLiteral("10.4 Mbit/s"));

    EXPECT_EQ(storage.volumes(), (QStringList{QStringLiteral("1:2:/"), QStringLiteral("/run/media/ann/Photos")}));
    // Relies on the decimal units set above. 500 GB in total less 120 GB free leaves 380 GB used.
    EXPECT_EQ(storage.volumeTexts(QStringLiteral("1:2:/")), QStringLiteral("120 GB free|380 GB of 500 GB used"));

    EXPECT_EQ(gpu.headline()->value(), QStringLiteral("37%"));
    EXPECT_EQ(gpu.headline()->detail(), QStringLiteral("Radeon 780M"));
    EXPECT_EQ(gpu.chart()->values().size(), 3);
}

TEST(MenuBarValuePanelTest, AnInsightNotDrawnCatchesUpWhenItIsDrawnAgain) {
    Panels p;
    QWidget page;
    // Being a child of the page matters: switching updates off for a widget does so for its
    // children too.
    auto* cpu = new CPUInsight(p.controller, false, &page);
    page.resize(400, 300);
    page.show();
    p.read(2);
    const qsizetype shown = cpu->chart()->values().size();
    ASSERT_GT(shown, 0);

    // As a page's sheet covering the view whole leaves it.
    page.setUpdatesEnabled(false);
    // The controller goes on collecting while the view is not drawn, so the history grows although
    // the chart must not.
    p.read(2);
    EXPECT_EQ(cpu->chart()->values().size(), shown) << "a view nobody sees was laid out again";

    page.setUpdatesEnabled(true);
    // repaint() paints at once instead of waiting for the event loop, and processEvents() then
    // handles what was queued meanwhile.
    page.repaint();
    QCoreApplication::processEvents();
    EXPECT_GT(cpu->chart()->values().size(), shown) << "the view still shows the figures of before";
}

TEST(MenuBarValuePanelTest, SensorsShowTheHottestFirstUpToTheLimitThenFansAndTheGPU) {
    Panels p;
    // With a limit of two, the 45 °C processor sensor drops out, and the one in watts is no
    // temperature. Fans and the GPU come on top of the limit.
    SensorsInsight sensors(p.controller, 2);
    p.read(1);
    EXPECT_FALSE(sensors.saysNoReadings());
    EXPECT_EQ(sensors.rows(), (QStringList{QStringLiteral("GPU Die\t91.2 °C"), QStringLiteral("Storage SSD\t60.0 °C"),
                                           QStringLiteral("Fan 1\t2000 rpm"), QStringLiteral("Fan 2\t—"),
                                           QStringLiteral("GPU\t37%")}));
    // Addresses are compared, so heatColor() has to return a reference to the shared system colour
    // itself, not an equal copy. Exactly 60 is still green.
    EXPECT_EQ(&SensorsInsight::heatColor(91.2), &KitSystemColors::red());
    EXPECT_EQ(&SensorsInsight::heatColor(65), &KitSystemColors::orange());
    EXPECT_EQ(&SensorsInsight::heatColor(60), &KitSystemColors::green());
    // The width is 0.6 per degree, held between 6 and 60: 91.2 gives 54.72, 120 would give 72 and
    // is cut to 60, and 5 would give 3 and is raised to 6.
    EXPECT_DOUBLE_EQ(SensorsInsight::barWidth(91.2), 54.72);
    EXPECT_DOUBLE_EQ(SensorsInsight::barWidth(120), 60);
    EXPECT_DOUBLE_EQ(SensorsInsight::barWidth(5), 6);
}

TEST(MenuBarValuePanelTest, ADiskTheDriveMonitorMeasuresIsAmongTheStorageFactsAndTemperatures) {
    // The real reader on a fixture SATA disk whose drivetemp monitor reads 31 °C.
    const platform::DriveHealthReader reader(testing::hardwareFixture(QStringLiteral("desktop")), {});
    const auto sda = reader.identity(QStringLiteral("sda"));
    ASSERT_TRUE(sda);
    Panels p;
    p.sampler.next.hardware->drives = {reader.read(*sda)};
    // Replaces the fixture's sensors, among them the 60 °C "Storage SSD", so that a storage
    // temperature can only come from the drive.
    p.sampler.next.hardware->sensors.values = {sensor("TC0P", "CPU Package", 45.0)};
    QWidget sheet;
    auto* column = new QVBoxLayout(&sheet);
    auto* facts = new MetricFactsView(p.controller, MetricFactsView::Metric::disk);
    auto* temperatures = new TemperatureDetails(p.controller);
    // Adding the widgets to the layout makes the sheet their parent, so they are deleted with it,
    // before the Panels.
    column->addWidget(facts);
    column->addWidget(temperatures);
    p.read(1);
    const QString warm = platform::formatTemperature(31, false);
    EXPECT_TRUE(facts->grid()->facts().contains(MetricFact{QStringLiteral("Disk temperature"), warm}));
    const QStringList rows = temperatures->rows();
    // Only the start of the row is compared. The tab after the temperature makes sure the whole
    // value matched, whatever columns follow.
    EXPECT_TRUE(std::any_of(rows.cbegin(), rows.cend(),
                            [&](const QString& row) { return row.startsWith(QStringLiteral("Storage\t") + warm + QLatin1Char('\t')); }))
        << rows.join(QLatin1Char('|')).toStdString();
    sheet.resize(420, 360);
    sheet.show();
    QCoreApplication::processEvents();
    testing::writeShot(sheet, QStringLiteral("storage-drive-temperature"));
}

TEST(MenuBarValuePanelTest, TheBatteryInsightSaysWhenMonitoringIsOffOrNoReadingCameYet) {
    Panels p;
    // The fixture still holds its 81 % reading here, so the message shows that the switch is asked
    // before the reading.
    p.batteryOn = false;
    BatteryMenuInsight insight(p.dependencies().battery);
    EXPECT_EQ(insight.message(), QStringLiteral("Battery monitoring is off.")) << "an old reading is not shown";
    p.batteryOn = true;
    p.battery.reset();
    // Changing a field of the fixture notifies nobody, so the insight has to be told to look again
    // after each change.
    insight.refresh();
    EXPECT_EQ(insight.message(), QStringLiteral("Waiting for a reading…"));
    // Takes the standard reading from a temporary fixture. Its destructor runs at the end of this
    // statement and sets the default locale to C.
    p.battery = Panels().battery;
    insight.refresh();
    EXPECT_TRUE(insight.message().isEmpty());
    EXPECT_EQ(insight.headline()->value(), QStringLiteral("81%"));
    // Full charge against design capacity: 4600 / 5000 = 92 %.
    EXPECT_EQ(insight.facts().value(QStringLiteral("Health")), QStringLiteral("92 % of new"));
    EXPECT_EQ(insight.facts().value(QStringLiteral("Charge cycles")), QStringLiteral("212"));
    EXPECT_FALSE(insight.facts().contains(QStringLiteral("State"))) << "the headline says it";
    EXPECT_FALSE(insight.recentChart());

    // The computer's draw follows the flow, worked out; a measured one is a sensor's, which the short
    // list leaves out.
    EXPECT_FALSE(insight.facts().contains(QStringLiteral("Computer uses")));
    // The 9.5 is the computer's draw in watts, and the true after it marks the figure as
    // calculated, which is what puts "≈" before it and lets it into the list.
    p.flow = BatteryFlowFigures{std::nullopt, false, 9.5, true, {}};
    insight.refresh();
    EXPECT_EQ(insight.facts().value(QStringLiteral("Computer uses")), QStringLiteral("≈ 9.5 W"));
    p.flow->system = 10.4;
    insight.refresh();
    EXPECT_EQ(insight.facts().value(QStringLiteral("Computer uses")), QStringLiteral("≈ 10.4 W"));
    p.flow->systemIsCalculated = false;
    insight.refresh();
    EXPECT_FALSE(insight.facts().contains(QStringLiteral("Computer uses")));
    p.flow.reset();

    // Two recent readings bring the last hour's chart.
    BatterySnapshot earlier = *p.battery;
    earlier.percentage = 75;
    earlier.voltageMillivolts = 12000;
    earlier.currentMilliamps = -1000;
    earlier.capturedAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    BatterySnapshot later = earlier;
    later.percentage = 40;
    later.currentMilliamps = 1000;
    // Ten minutes apart, so both fall within the same hour.
    later.capturedAt = earlier.capturedAt.addSecs(600);
    p.recent = {earlier, later};
    insight.refresh();
    ASSERT_TRUE(insight.recentChart());
    EXPECT_EQ(insight.recentChart()->summary(), QStringLiteral("Down from 75 % to 40 %"));
    insight.recentChart()->setShowsPower(true);
    // 12,000 mV times 1,000 mA is 12.0 W for both readings, only with opposite signs. The negative
    // current of the earlier one is the draw from the battery.
    EXPECT_EQ(insight.recentChart()->summary(), QStringLiteral("The computer drew up to 12.0 W from it"))
        << "of equal magnitudes the earlier wins";
    insight.refresh();
    EXPECT_TRUE(insight.recentChart()->showsPower()) << "a new reading keeps the view chosen";
}

} // namespace
} // namespace talvorn
