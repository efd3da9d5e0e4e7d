/*
 * Checks how battery and sensor readings become a power flow, how that flow is worded, and how it
 * is laid out and hit-tested. PowerFlowReading::make combines a battery snapshot with watt
 * sensors, PowerFlowNode turns the result into sources and destinations, and PowerFlowLayout
 * places those in an area. The figures are chosen so that each expected value can be worked out by
 * hand.
 */
#include "TALVORN/power/flow/PowerFlowLayout.h"
#include "TALVORN/power/flow/PowerFlowText.h"
#include "TALVORN/vocabulary/StatisticsFollowing.h"
#include "shared/BatterySnapshot.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

// A fixed locale keeps the decimal point the same on every machine.
const QLocale english(QLocale::English, QLocale::UnitedStates);

// The key doubles as the name, and the reading time is left empty.
SensorReading watts(const char* id, double value) {
    return {QString::fromLatin1(id), QString::fromLatin1(id), SensorUnit::watts, value, {}};
}

// Power is voltage times current, and a negative current means that the battery is discharging.
BatterySnapshot battery(std::optional<bool> external, int millivolts, int milliamps) {
    BatterySnapshot snapshot;
    snapshot.isExternalPower = external;
    snapshot.voltageMillivolts = millivolts;
    snapshot.currentMilliamps = milliamps;
    return snapshot;
}

// Reduces each node to its id and formatted watts, so one comparison covers order, value and the ≈
// that marks calculated figures.
QStringList ids(const QList<PowerFlowNode>& nodes) {
    QStringList list;
    for (const PowerFlowNode& node : nodes)
        list.append(node.id + QLatin1Char(' ') + PowerFlowText::formatMetricNumber(node.calculated, node.watts, english));
    return list;
}

TEST(PowerFlowTest, nothingKnownIsAtRest) {
    const PowerFlowReading reading = PowerFlowReading::make(std::nullopt, {});
    EXPECT_EQ(reading, PowerFlowReading{});
    EXPECT_TRUE(PowerFlowNode::sources(reading).isEmpty());
    EXPECT_TRUE(PowerFlowNode::destinations(reading).isEmpty());
    EXPECT_EQ(PowerFlowText::accessibilityText({}, {}, english), QStringLiteral("Power in: none. Power used: none."));
    // Without a battery snapshot the computer is drawn as a desktop; with one, as in the next
    // test, it is a laptop.
    EXPECT_EQ(PowerFlowNode::mac(reading).symbol, QStringLiteral("desktopcomputer"));
    EXPECT_EQ(PowerFlowNode::mac(reading).watts, 0);
}

TEST(PowerFlowTest, onBatteryTheBatteryFeedsTheWholeComputer) {
    // 11.5 V × 1 A gives 11.5 W out of the battery. No meter reports the system's use, so the same
    // figure stands for it and is marked as calculated.
    const PowerFlowReading reading = PowerFlowReading::make(battery(false, 11'500, -1'000), {});
    EXPECT_DOUBLE_EQ(reading.batteryOut, 11.5);
    EXPECT_EQ(reading.system, 11.5);
    EXPECT_TRUE(reading.systemIsCalculated);
    EXPECT_FALSE(reading.adapter.has_value());
    EXPECT_EQ(ids(PowerFlowNode::sources(reading)), QStringList{"Battery 11.5 W"});
    EXPECT_EQ(ids(PowerFlowNode::destinations(reading)), QStringList{"Whole computer \u2248 11.5 W"});
    EXPECT_EQ(PowerFlowText::formatMetricNumber(true, PowerFlowNode::mac(reading).watts, english), QStringLiteral("\u2248 11.5 W"));
    EXPECT_EQ(PowerFlowNode::mac(reading).symbol, QStringLiteral("laptopcomputer"));
}

TEST(PowerFlowTest, chargingOnTheAdapterAccountsForEveryWattThatCameIn) {
    // 30 W come in and 10 V × 1 A = 10 W charge the battery, which leaves 20 W for the system. The
    // meter accounts for 17 of them.
    const PowerFlowReading reading = PowerFlowReading::make(
        battery(true, 10'000, 1'000), {watts("PDTR", 30), watts("PSTR", 17), watts("PCPC", 5), watts("EM.GPU", 2)});
    EXPECT_EQ(reading.adapter, 30);
    EXPECT_FALSE(reading.adapterIsCalculated);
    EXPECT_EQ(reading.system, 20);
    EXPECT_EQ(reading.counted, 17);
    const auto sources = PowerFlowNode::sources(reading);
    const auto destinations = PowerFlowNode::destinations(reading);
    // Other is 17 − 5 − 2 = 10 and Unmetered is 20 − 17 = 3. All five add up to the 30 W that came
    // in.
    EXPECT_EQ(ids(destinations), (QStringList{"CPU 5.0 W", "GPU 2.0 W", "Other \u2248 10.0 W", "Unmetered \u2248 3.0 W",
                                              "Charging 10.0 W"}));
    // The spoken text leaves out the ≈ sign.
    EXPECT_EQ(PowerFlowText::accessibilityText(sources, destinations, english),
              QStringLiteral("Power in: Power adapter 30.0 W. Power used: CPU 5.0 W, GPU 2.0 W, Other 10.0 W, "
                             "Unmetered 3.0 W, Charging 10.0 W."));
    EXPECT_EQ(PowerFlowText::share(10, reading), 33) << "10 of the 30 W that come in";
    // From these two cases, 150 is written without decimals and 12.34 is rounded to one.
    EXPECT_EQ(PowerFlowText::formatMetricNumber(true, 150, english), QStringLiteral("\u2248 150 W"));
    EXPECT_EQ(PowerFlowText::formatMetricNumber(false, 12.34, english), QStringLiteral("12.3 W"));
}

TEST(PowerFlowTest, sensorCasesAndThresholds) {
    // No input sensor on the adapter: the system meter measures, the adapter is worked out.
    const auto meter = PowerFlowReading::make(battery(true, 10'000, 500), {watts("PSTR", 15)});
    // The meter gives 15 W and the battery takes 10 V × 0.5 A = 5 W, so the adapter must supply 20
    // W.
    EXPECT_EQ(meter.system, 15);
    EXPECT_FALSE(meter.systemIsCalculated);
    EXPECT_EQ(meter.adapter, 20);
    EXPECT_TRUE(meter.adapterIsCalculated);
    // The meter is already the system's figure here, so there is no second value to compare it
    // with.
    EXPECT_FALSE(meter.counted.has_value());
    EXPECT_EQ(ids(PowerFlowNode::sources(meter)), QStringList{"Power adapter \u2248 20.0 W"});

    // Without knowing whether external power is connected, the meter still counts, but no adapter
    // figure is derived.
    BatterySnapshot unknownPower;
    const auto unknown = PowerFlowReading::make(unknownPower, {watts("PSTR", 9)});
    EXPECT_EQ(unknown.system, 9);
    EXPECT_FALSE(unknown.adapter.has_value());

    // The worked-out use is 10 − 0 = 10 W and the meter says 12, which would make the unmetered
    // remainder negative.
    const auto atOrAbove = PowerFlowReading::make(battery(true, 10'000, 0), {watts("PDTR", 10), watts("PSTR", 12)});
    EXPECT_FALSE(atOrAbove.counted.has_value()) << "a meter at or above the worked-out use is not a count";

    // For the CPU the first key decides, so its 0.04 W hides the 3 W of the second key. For the
    // GPU the −1 is skipped and the next key's 2 W are used.
    const auto parts = PowerFlowReading::make(
        std::nullopt, {watts("PCPC", 0.04), watts("PCTR", 3), watts("PG0C", -1), watts("PG0R", 2), watts("PDTR", 4)});
    EXPECT_EQ(parts.parts, (QList<PowerFlowReading::Part>{{"GPU", 2}}))
        << "a first key below 0.05 W leaves the component out; a negative one passes on";
    // The adapter's 4 W less the GPU's 2 W.
    EXPECT_EQ(parts.rest(), 2);

    // 1 V × 50 mA is also 0.05 W, so the adapter and the charging both sit exactly on the
    // threshold.
    const auto edges = PowerFlowReading::make(battery(true, 1'000, 50), {watts("PDTR", 0.05)});
    EXPECT_TRUE(PowerFlowNode::sources(edges).isEmpty()) << "exactly 0.05 W is not shown";
    EXPECT_TRUE(PowerFlowNode::destinations(edges).isEmpty()) << ids(PowerFlowNode::destinations(edges)).join(',').toStdString();
    PowerFlowReading unmetered;
    unmetered.system = 0.3;
    unmetered.counted = 0;
    EXPECT_FALSE(ids(PowerFlowNode::destinations(unmetered)).join(',').contains("Unmetered"))
        << "a difference of 0.3 W is not shown";
    // Parts that add up to more than the system's use leave a rest of zero, not −1.
    PowerFlowReading heavyParts;
    heavyParts.system = 5;
    heavyParts.parts = {{"CPU", 6}};
    EXPECT_EQ(heavyParts.rest(), 0);
}

// The statistics as the flow reads them: only their latest hardware reading matters here.
class ScriptedStatistics final : public StatisticsFollowing {
public:
    // Empty until a test sets it, which stands for statistics that have not read the hardware yet.
    std::optional<platform::HardwareSnapshot> latest;

    std::optional<CPULoad> processorLoad() const override { return std::nullopt; }
    std::optional<platform::MemoryMetrics> memory() const override { return std::nullopt; }
    std::optional<platform::ThermalLevel> thermalLevel() const override { return std::nullopt; }
    std::optional<platform::HardwareSnapshot> hardware() const override { return latest; }
    void addLiveViewer(const QUuid&) override {}
    void removeLiveViewer(const QUuid&) override {}
};

TEST(PowerFlowTest, theStatisticsSensorsAreTheirLatestHardwareReadingInTheFlowsOwnRecord) {
    // A null pointer is allowed and gives no sensors.
    EXPECT_TRUE(PowerFlowReading::statisticsSensors(nullptr).isEmpty());
    ScriptedStatistics statistics;
    EXPECT_TRUE(PowerFlowReading::statisticsSensors(&statistics).isEmpty()) << "no hardware reading yet";
    const QDateTime read(QDate(2025, 3, 10), QTime(9, 0), Qt::UTC);
    platform::HardwareSnapshot hardware;
    // One reading for each of four units, so that every unit's conversion to the flow's own type
    // is checked.
    hardware.sensors.values = {{QStringLiteral("PSTR"), QStringLiteral("System"), platform::SensorUnit::watts, 14.5, read},
                               {QStringLiteral("VD0R"), QStringLiteral("Adapter"), platform::SensorUnit::volts, 20.1, read},
                               {QStringLiteral("TB0T"), QStringLiteral("Battery"), platform::SensorUnit::celsius, 31, read},
                               {QStringLiteral("ID0R"), QStringLiteral("Adapter"), platform::SensorUnit::amps, 1.5, read}};
    statistics.latest = hardware;
    const QList<SensorReading> expected = {{QStringLiteral("PSTR"), QStringLiteral("System"), SensorUnit::watts, 14.5, read},
                                           {QStringLiteral("VD0R"), QStringLiteral("Adapter"), SensorUnit::volts, 20.1, read},
                                           {QStringLiteral("TB0T"), QStringLiteral("Battery"), SensorUnit::celsius, 31, read},
                                           {QStringLiteral("ID0R"), QStringLiteral("Adapter"), SensorUnit::amps, 1.5, read}};
    // Compares whole records, so key, name, time and order must survive as well as the value.
    EXPECT_EQ(PowerFlowReading::statisticsSensors(&statistics), expected);
}

TEST(PowerFlowTest, sharesPinSmallValuesAtTheirMinimum) {
    EXPECT_TRUE(PowerFlowLayout::shareLengths({}, 100, 2).isEmpty());
    // Three minimums of 2 need 6 but only 5 are there, so the length is split evenly and the
    // minimum gives way.
    EXPECT_EQ(PowerFlowLayout::shareLengths({1, 2, 3}, 5, 2), (QList<qreal>{5.0 / 3, 5.0 / 3, 5.0 / 3}));
    // The values 1 and 0 would get less than 3, so both are raised to 3 and the large one receives
    // the remaining 94.
    const auto lengths = PowerFlowLayout::shareLengths({100, 1, 0}, 100, 3);
    EXPECT_DOUBLE_EQ(lengths[0], 94);
    EXPECT_DOUBLE_EQ(lengths[1], 3);
    EXPECT_DOUBLE_EQ(lengths[2], 3);
    // With nothing to weigh by, zeros share the length equally.
    EXPECT_EQ(PowerFlowLayout::shareLengths({0, 0}, 10, 2), (QList<qreal>{5, 5}));
}

TEST(PowerFlowTest, columnsGiveEveryRowRoomAndFillTheHeight) {
    const auto rows = PowerFlowLayout::columnRows({5, 2, 10, 3, 10}, 260, 6, 21);
    // Four gaps of 6 leave 236 of the 260 for 30 W, about 7.867 per watt: 5 W becomes 39.333 and 2
    // W becomes 15.733. That smallest row and its gap take 21.733, just above the 21 required, so
    // nothing is raised.
    const qreal expected[] = {39.333, 15.733, 78.667, 23.6, 78.667};
    ASSERT_EQ(rows.size(), 5);
    for (int index = 0; index < 5; ++index)
        EXPECT_NEAR(rows[index].bottom - rows[index].top, expected[index], 0.01);
    EXPECT_NEAR(rows.first().top, 0, 1e-9);
    EXPECT_NEAR(rows.last().bottom, 260, 1e-9);
    EXPECT_NEAR(rows[1].top - rows[0].bottom, 6, 1e-9);

    // One value dwarfs eleven others, so the small rows would shrink to almost nothing without the
    // minimum.
    QList<qreal> many(12, 1);
    many.first() = 100;
    const auto crowded = PowerFlowLayout::columnRows(many, 260, 6, 21);
    for (int index = 1; index < crowded.size(); ++index) {
        const qreal slot = crowded[index].top - crowded[index - 1].top;
        // Measures from top to top, which includes the gap. Here (260 + 6) / 12 is about 22.2, so
        // 21 is the bound; with more rows the even share would be the smaller one.
        EXPECT_GE(slot + 1e-9, std::min((260.0 + 6) / 12, 21.0)) << "each row keeps the least row height and its gap";
        EXPECT_GE(crowded[index].bottom - crowded[index].top, 2 - 1e-9);
    }
    EXPECT_LE(crowded.last().bottom, 260 + 1e-9);
}

TEST(PowerFlowTest, layoutPlacesColumnsAndHitTestsInOrder) {
    const PowerFlowNode adapter{"Power adapter", "powerplug.fill", 30, {}, false, {}};
    QList<PowerFlowNode> destinations;
    for (const double value : {5.0, 2.0, 10.0, 3.0, 10.0})
        destinations.append({QString::number(value), "circle", value, {}, false, {}});
    const auto wide = PowerFlowLayout::make({adapter}, destinations, 600, 260);
    EXPECT_FALSE(wide.narrow);
    // Bars list the sources first, so index 1 is the first destination.
    EXPECT_EQ(wide.bars.first().rect, QRectF(112, 0, 7, 260)) << "a single source fills its column";
    EXPECT_EQ(wide.bars[1].rect.x(), 433);
    EXPECT_EQ(wide.mac, QRectF(253, 0, 46, 260));
    // Each caption is centred on its column: 0 to 119 gives 59.5, the pill from 253 to 299 gives
    // 276, and 433 to 600 gives 516.5.
    EXPECT_EQ(wide.captions[0].x, 59.5);
    EXPECT_EQ(wide.captions[1].x, 276);
    EXPECT_EQ(wide.captions[2].x, 516.5);
    EXPECT_EQ(wide.ribbons.last().from.bottom, 260) << "the ribbons at the computer span its height";

    // At a width of 379 the layout turns narrow, which gives the labels fixed smaller widths.
    const auto narrow = PowerFlowLayout::make({adapter}, destinations, 379, 260);
    EXPECT_TRUE(narrow.narrow);
    EXPECT_EQ(narrow.labels.first().rect.width(), 50);
    EXPECT_EQ(narrow.labels[1].rect.width(), 104);

    EXPECT_EQ(PowerFlowLayout::hitTest({276, 5}, wide), PowerFlowNode::macID) << "the pill wins over its ribbons";
    EXPECT_EQ(PowerFlowLayout::hitTest({50, 130}, wide), QStringLiteral("Power adapter")) << "the source label";
    // The bar starts at 112, so x = 108 hits it only because of the added margin.
    EXPECT_EQ(PowerFlowLayout::hitTest({108, 250}, wide), QStringLiteral("Power adapter")) << "a bar, grown 6 points";
    EXPECT_EQ(PowerFlowLayout::hitTest({190, 130}, wide), QStringLiteral("Power adapter")) << "inside the ribbon";
    // Left of the widened bar, which begins at 106, and away from the label's text, so nothing is
    // hit.
    EXPECT_EQ(PowerFlowLayout::hitTest({60, 250}, wide), std::nullopt);
}

TEST(PowerFlowTest, theBubbleStaysInsideTheArea) {
    const QSizeF area(600, 260);
    // The bubble's centre sits 52 away from the pointer: 200 − 52 = 148 here, and 60 + 52 = 112 in
    // the next case.
    EXPECT_EQ(PowerFlowLayout::bubblePosition(area, {300, 200}), QPointF(300, 148)) << "above the pointer below the middle";
    EXPECT_EQ(PowerFlowLayout::bubblePosition(area, {300, 60}), QPointF(300, 112)) << "below it above the middle";
    // Horizontally the centre stays between 100 and the width less 100, so 5 becomes 100 and 599
    // becomes 500.
    EXPECT_EQ(PowerFlowLayout::bubblePosition(area, {5, 259}), QPointF(100, 207));
    EXPECT_EQ(PowerFlowLayout::bubblePosition(area, {599, 0}), QPointF(500, 52));
    // The two limits cross at a width of 150, and the right-hand one wins: 150 − 100 = 50.
    EXPECT_EQ(PowerFlowLayout::bubblePosition(QSizeF(150, 100), {0, 0}), QPointF(50, 52)) << "narrow areas: w − 100";
}

} // namespace
} // namespace talvorn
