/*
 * Checks the hardware cards, the drive health card, the sensor picker, the sensor list and the
 * hardware chart against hand-made readings. Most card tests put a snapshot into the scripted
 * sampler, call read() so that the controller takes it in, and then compare row keys and texts in
 * the view. User choices go through the real controls or the picker helpers and are checked in the
 * controller's preferences or selection. The chart and list tests call their classes directly,
 * without a controller.
 */
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/statistics/views/HardwareHistoryChart.h"
#include "TALVORN/statistics/views/SensorDetailsList.h"
#include "TALVORN/statistics/views/StatisticsChoices.h"
#include "TALVORN/statistics/views/StatisticsDriveHealthView.h"
#include "TALVORN/statistics/views/StatisticsHardwareView.h"
#include "TALVORN/statistics/views/StatisticsRows.h"
#include "platform/appearance/Appearance.h"
#include "tests/statistics/views/StatisticsViewsHarness.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>

namespace talvorn {
namespace {

using statisticsviews::Statistics;
using platform::HardwareReadState;
using platform::SensorUnit;

const QDateTime at = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);

// Builds a reading taken the given number of seconds after the shared instant; chart tests use the
// offset to set gaps. The name is decoded as UTF-8 because one test uses an accented letter, while
// ids are plain ASCII.
platform::SensorReading sensor(const char* id, const char* name, SensorUnit unit, double value, qint64 seconds = 0) {
    return {QLatin1String(id), QString::fromUtf8(name), unit, value, at.addSecs(seconds)};
}

// Shared starting snapshot: one busy GPU, one powered-off GPU without measurements, two
// temperatures, one power reading and one fan. The order matters to the tests: the first GPU is
// the one shown by default, removeLast() takes away the powered-off one, and "CPU Die" is expected
// as the headline temperature.
platform::HardwareSnapshot hardware() {
    platform::HardwareSnapshot snapshot;
    snapshot.gpu.capturedAt = at;
    snapshot.gpu.state = HardwareReadState::available;
    platform::GPUReading radeon;
    radeon.id = 0x10000;
    radeon.name = QStringLiteral("Navi 22");
    radeon.utilization = 37.4;
    radeon.memoryUsed = 2ull << 30;
    radeon.memoryAllocated = 12ull << 30;
    radeon.temperature = 54;
    radeon.coreMHz = 2100;
    platform::GPUReading intel;
    intel.id = 0x200;
    intel.name = QStringLiteral("Iris Xe");
    intel.poweredOff = true;
    snapshot.gpu.devices = {radeon, intel};
    snapshot.sensors.capturedAt = at;
    snapshot.sensors.state = HardwareReadState::available;
    snapshot.sensors.values = {sensor("Tp01", "CPU Die", SensorUnit::celsius, 50),
                               sensor("PSTR", "Package Power", SensorUnit::watts, 3.14159),
                               sensor("Tg0d", "GPU Edge", SensorUnit::celsius, 47.5)};
    // Target speed and mode are left unset, so the fan's rows have to show their fallback texts.
    platform::FanReading fan;
    fan.id = 0;
    fan.rpm = 2150;
    fan.minimum = 1200;
    fan.maximum = 5600;
    snapshot.sensors.fans = {fan};
    snapshot.sensors.fanCount = 1;
    return snapshot;
}

TEST(StatisticsHardwareViewTest, WithoutHardwareReadingsEachCardSaysWhy) {
    Statistics s;
    StatisticsHardwareView view(s.controller);
    EXPECT_EQ(view.gpuRows()->keys(), QStringList{QStringLiteral("unavailable")});
    EXPECT_EQ(view.gpuRows()->text(QStringLiteral("unavailable")), QStringLiteral("GPU measurements are unavailable."));
    EXPECT_EQ(view.sensorRows()->text(QStringLiteral("unavailable")), QStringLiteral("Sensor data is unavailable. Try Refresh."));
    EXPECT_EQ(view.fanRows()->text(QStringLiteral("unavailable")), QStringLiteral("Fan readings are unavailable. Try Refresh."));

    // Flipping the switch with no options stored stores the defaults with only the switch changed.
    ASSERT_FALSE(s.controller.preferences().advanced);
    // click() acts as the user would, so the test covers the path from the switch to the stored
    // preferences. The cast relies on this row's control being a button.
    static_cast<QAbstractButton*>(view.sensorRows()->control(QStringLiteral("sensors")))->click();
    ASSERT_TRUE(s.controller.preferences().advanced);
    StatisticsOptions expected;
    // The expected value starts from the default hardware choices and turns off one field, then is
    // normalized in the same way as the stored options. Comparing whole objects would show any
    // other option that the click changed.
    platform::HardwarePreferences choices = expected.effectiveHardware();
    choices.sensors = false;
    expected.hardware = choices;
    EXPECT_EQ(*s.controller.preferences().advanced, expected.normalized());
    EXPECT_EQ(view.sensorRows()->text(QStringLiteral("off")),
              QStringLiteral("Collection is off. Turn on hardware sensors to resume readings."));
    // Fans are read with the sensors, so the fan card has no switch of its own and points to the
    // sensor one.
    EXPECT_EQ(view.fanRows()->text(QStringLiteral("unavailable")),
              QStringLiteral("Turn on hardware sensors to read fan information."));
}

TEST(StatisticsHardwareViewTest, ShowsTheChosenProcessorTheHeadlineTemperatureAndTheFans) {
    Statistics s;
    s.sampler.next.hardware = hardware();
    // Both readings return the same snapshot with the same capture time, which is why two history
    // points lead to a single chart point below.
    s.read(2);
    StatisticsHardwareView view(s.controller);
    view.resize(640, 1400);
    StatisticsRows& gpu = *view.gpuRows();
    auto* picker = static_cast<QComboBox*>(gpu.control(QStringLiteral("gpuPicker")));
    ASSERT_EQ(picker->count(), 2);
    EXPECT_EQ(picker->currentText(), QStringLiteral("Navi 22"));
    EXPECT_EQ(gpu.text(QStringLiteral("utilization")), QStringLiteral("37%"));
    EXPECT_EQ(gpu.text(QStringLiteral("memoryAllocated")), QStringLiteral("12 GiB"));
    EXPECT_EQ(gpu.text(QStringLiteral("clock")), QStringLiteral("2,100 MHz"));
    EXPECT_TRUE(gpu.contains(QStringLiteral("gpuChart")));
    // Every point carries the one processor reading: it is drawn once.
    EXPECT_EQ(view.gpuChart()->points().size(), 1);

    // A powered-off processor keeps its rows and says so; without a clock it has no clock row.
    picker->activated(1);
    EXPECT_EQ(s.controller.selectedGPU(), 0x200u);
    EXPECT_EQ(gpu.text(QStringLiteral("poweredOff")), QStringLiteral("This GPU is powered off."));
    EXPECT_EQ(gpu.text(QStringLiteral("utilization")), QStringLiteral("Unavailable"));
    EXPECT_FALSE(gpu.contains(QStringLiteral("clock")));
    EXPECT_TRUE(gpu.contains(QStringLiteral("renderer")));

    StatisticsRows& sensors = *view.sensorRows();
    EXPECT_EQ(sensors.title(QStringLiteral("primary")), QStringLiteral("CPU Die"));
    EXPECT_EQ(sensors.text(QStringLiteral("primary")), QStringLiteral("50.0 \u00B0C"));
    EXPECT_TRUE(sensors.contains(QStringLiteral("sensorList")));
    StatisticsRows& fans = *view.fanRows();
    // Fans are numbered from 1 for the user, while the row key keeps the zero-based id.
    EXPECT_EQ(fans.title(QStringLiteral("fan0")), QStringLiteral("Fan 1"));
    EXPECT_EQ(fans.text(QStringLiteral("fan0")), QStringLiteral("2,150 RPM"));
    EXPECT_EQ(fans.text(QStringLiteral("fan0-target")), QStringLiteral("Unavailable"));
    EXPECT_EQ(fans.text(QStringLiteral("fan0-mode")), QStringLiteral("Not exposed"));
    EXPECT_FALSE(fans.contains(QStringLiteral("count")));
    view.show();
    // The collapsed parts are opened before the height is fitted, so that the pictures include
    // them. The same view is then drawn again in the dark scheme.
    fans.setOpen(QStringLiteral("fan0"), true);
    gpu.setOpen(QStringLiteral("details"), true);
    view.sensorList()->toggle()->click();
    statisticsviews::fitHeight(view, 640);
    talvorn::testing::writeShot(view, QStringLiteral("statistics-hardware"));
    KitEnvironment::setAppearance(&view, {platform::ColorScheme::dark});
    talvorn::testing::writeShot(view, QStringLiteral("statistics-hardware-dark"));
}

TEST(StatisticsHardwareViewTest, AChosenProcessorThatIsGoneStaysListedAndTheFanCountSpeaks) {
    Statistics s;
    s.sampler.next.hardware = hardware();
    s.read(1);
    // The GPU is selected while it is still listed, and the next reading comes without it. The
    // selection must survive that: the picker keeps an entry for it and does not move to the
    // remaining GPU.
    s.controller.selectGPU(0x200);
    platform::HardwareSnapshot without = hardware();
    without.gpu.devices.removeLast();
    without.sensors.fans.clear();
    without.sensors.fanCount = 0;
    // A failed state together with no fans and a count of 0 must read as unavailable fans, not as
    // a computer that has none.
    without.sensors.state = HardwareReadState::failed;
    s.sampler.next.hardware = without;
    s.read(1);
    StatisticsHardwareView view(s.controller);
    auto* picker = static_cast<QComboBox*>(view.gpuRows()->control(QStringLiteral("gpuPicker")));
    EXPECT_EQ(picker->currentText(), QStringLiteral("Selected GPU (unavailable)"));
    EXPECT_EQ(view.gpuRows()->text(QStringLiteral("state")), QStringLiteral("The selected GPU is unavailable."));
    EXPECT_TRUE(view.gpuRows()->contains(QStringLiteral("measured")));
    // Picking it again changes nothing.
    picker->activated(picker->currentIndex());
    EXPECT_EQ(s.controller.selectedGPU(), 0x200u);
    EXPECT_EQ(view.sensorRows()->text(QStringLiteral("state")), QStringLiteral("Read failed. Try Refresh"));
    // The fans are read with the sensors: a failed read has none to show.
    EXPECT_EQ(view.fanRows()->text(QStringLiteral("unavailable")), QStringLiteral("Fan readings are unavailable. Try Refresh."));
}

TEST(StatisticsHardwareViewTest, WithRecentHistoryOffNeitherCardDrawsAChart) {
    Statistics s;
    s.sampler.next.hardware = hardware();
    s.read(1);
    // History is switched off after a reading was taken, so the charts are left out because of the
    // option and not for lack of data. The current value in the primary row stays.
    StatisticsChoices::changeOptions(s.controller, [](StatisticsOptions& options) { options.recentHistoryEnabled = false; });
    StatisticsHardwareView view(s.controller);
    EXPECT_FALSE(view.gpuRows()->contains(QStringLiteral("gpuChart")));
    EXPECT_FALSE(view.sensorRows()->contains(QStringLiteral("sensorChart")));
    EXPECT_TRUE(view.sensorRows()->contains(QStringLiteral("primary")));
}

TEST(StatisticsHardwareViewTest, TheSensorPickerOffersTemperaturesAndKeepsAMissingChoice) {
    Statistics s;
    // Before any hardware reading only the automatic entry is offered.
    EXPECT_EQ(StatisticsSensorPicker::entries(s.controller).size(), 1);
    s.sampler.next.hardware = hardware();
    s.read(1);
    QList<StatisticsRows::Entry> entries = StatisticsSensorPicker::entries(s.controller);
    // Automatic plus the two Celsius sensors; the power reading in watts is not a temperature and
    // is left out.
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].label, QStringLiteral("Automatic (first CPU temperature zone)"));
    EXPECT_EQ(entries[1].label, QStringLiteral("CPU Die \u00B7 Tp01"));
    EXPECT_EQ(entries[2].value, QStringLiteral("Tg0d"));

    // "Tp09" is in no reading, while "PSTR" is, but in watts. Both are valid as stored ids and
    // neither can be used as a temperature, so each is kept as the selection and added at the end
    // as unavailable.
    for (const char* chosen : {"Tp09", "PSTR"}) {
        StatisticsSensorPicker::choose(s.controller, QLatin1String(chosen));
        entries = StatisticsSensorPicker::entries(s.controller);
        EXPECT_EQ(entries.last().label, QLatin1String(chosen) + QStringLiteral(" (unavailable)"));
        EXPECT_EQ(StatisticsSensorPicker::selection(s.controller), QLatin1String(chosen));
    }
    const StatisticsPreferences before = s.controller.preferences();
    StatisticsSensorPicker::choose(s.controller, QString());
    EXPECT_EQ(StatisticsSensorPicker::selection(s.controller), QString());
    // Choosing a sensor rewrites the stored preferences, and unrelated settings have to come
    // through unchanged.
    EXPECT_EQ(s.controller.preferences().intervalSeconds, before.intervalSeconds);
    // Not four printable bytes: automatic.
    StatisticsSensorPicker::choose(s.controller, QStringLiteral("TooLong"));
    EXPECT_EQ(StatisticsSensorPicker::selection(s.controller), QString());
}

TEST(StatisticsHardwareViewTest, TheSensorListFiltersByNameThenIdAndCountsEveryReading) {
    const QList<platform::SensorReading> readings = {sensor("Tp01", "CPU Die", SensorUnit::celsius, 50),
                                                     sensor("Tp02", "Package", SensorUnit::celsius, 40),
                                                     sensor("PSTR", "Caf\u00E9 Power", SensorUnit::watts, 3.14159)};
    SensorDetailsList list;
    list.setSensors(readings, false);
    // The toggle shows the number of readings given to the list, so it stays at 3 below while a
    // filter hides some of them.
    EXPECT_EQ(list.toggle()->text(), QStringLiteral("All readings (3)"));
    list.filter()->setText(QStringLiteral("cpu"));
    // Each reading takes two rows, its value and its source. One match gives two keys, and the
    // cleared filter gives six for three readings.
    EXPECT_EQ(list.rows()->keys(), (QStringList{QStringLiteral("Tp01"), QStringLiteral("Tp01-source")}));
    list.filter()->setText(QStringLiteral("tp0"));
    // No name contains "tp0", so these two matches come from the ids.
    EXPECT_EQ(SensorDetailsList::filtered(readings, QStringLiteral("tp0")).size(), 2);
    EXPECT_EQ(list.toggle()->text(), QStringLiteral("All readings (3)"));
    // Matching ignores both case and accents: "CAFE" finds "Café Power".
    EXPECT_EQ(SensorDetailsList::filtered(readings, QStringLiteral("CAFE")).size(), 1);
    // Spaces are not trimmed: they keep the names that hold one.
    EXPECT_EQ(SensorDetailsList::filtered(readings, QStringLiteral(" ")).size(), 2);
    list.filter()->clear();
    EXPECT_EQ(list.rows()->keys().size(), 6);
    // 50 × 9 / 5 + 32 = 122. The Fahrenheit choice applies to temperatures, with one decimal;
    // watts have two.
    EXPECT_EQ(SensorDetailsList::valueText(readings[0], true), QStringLiteral("122.0 \u00B0F"));
    EXPECT_EQ(SensorDetailsList::valueText(readings[2], false), QStringLiteral("3.14 W"));
    list.setSensors({}, false);
    EXPECT_EQ(list.toggle()->text(), QStringLiteral("All readings (0)"));
}

TEST(StatisticsHardwareViewTest, HardwareChartPointsBreakWhereReadingsDo) {
    // Makes a history point with one sensor reading, or with no hardware at all when the reading
    // is absent. The point's id and the reading's capture time are set apart, since several points
    // can carry the same reading.
    const auto point = [](quint64 id, std::optional<platform::SensorReading> reading) {
        StatisticsHistoryPoint history;
        history.id = id;
        if (reading) {
            platform::HardwareSnapshot hardware;
            hardware.sensors.values = {*reading};
            history.hardware = hardware;
        }
        return history;
    };
    // A chart source is the id and the unit together; the watts check further down relies on that.
    const HardwareHistoryChart::Sensor die{QStringLiteral("Tp01"), SensorUnit::celsius};
    const auto reading = [](qint64 seconds, double value = 40) {
        return sensor("Tp01", "CPU Die", SensorUnit::celsius, value, seconds);
    };
    // The expected list has one segment number for each point drawn, so its length also checks how
    // many readings were merged.
    struct Case {
        const char* name;
        QList<StatisticsHistoryPoint> history;
        QList<int> segments;
    };
    // A new segment starts when readings lie more than 15 s apart, when a point between them lacks
    // the sensor, or when time runs backwards. With readings at 0, 10 and 30 s, the gaps are 10
    // and 20, giving segments 0, 0, 1. A gap of 5 s still breaks if a point without the reading
    // lies between.
    const QList<Case> cases = {
        {"one reading that three points carry", {point(1, reading(0)), point(2, reading(0)), point(3, reading(0))}, {0}},
        {"10 s then 20 s apart", {point(1, reading(0)), point(2, reading(10)), point(3, reading(30))}, {0, 0, 1}},
        {"exactly 15 s stays joined", {point(1, reading(0)), point(2, reading(15))}, {0, 0}},
        {"a point without it between", {point(1, reading(0)), point(2, std::nullopt), point(3, reading(5))}, {0, 1}},
        {"a reading earlier than the last", {point(1, reading(10)), point(2, reading(5))}, {0, 1}},
    };
    for (const Case& test : cases) {
        QList<int> segments;
        for (const HardwareHistoryChart::Point& drawn : HardwareHistoryChart::pointsOf(test.history, die, false))
            segments.append(drawn.segment);
        EXPECT_EQ(segments, test.segments) << test.name;
    }
    const auto fahrenheit = HardwareHistoryChart::pointsOf({point(1, reading(0, 40))}, die, true);
    ASSERT_EQ(fahrenheit.size(), 1);
    // Points are converted before drawing: 40 × 9 / 5 + 32 = 104.
    EXPECT_EQ(fahrenheit[0].value, 104);
    // Another unit under the same id is not this source.
    EXPECT_TRUE(HardwareHistoryChart::pointsOf({point(1, reading(0))},
                                               HardwareHistoryChart::Sensor{QStringLiteral("Tp01"), SensorUnit::watts}, false)
                    .isEmpty());

    HardwareHistoryChart chart;
    chart.setHistory({point(1, reading(0, 35)), point(2, reading(2, 80))}, die, false);
    // The scale starts at 0 although the lowest reading is 35, and ends at the highest, 80.
    EXPECT_EQ(chart.range(), (std::pair<double, double>{0, 80}));
    chart.setHistory({point(1, reading(0, -3))}, die, true);
    // -3 °C is -5.4 + 32 = 26.6 °F.
    EXPECT_EQ(chart.accessibleDescription(), QStringLiteral("1 readings. Latest: 26.6 degrees Fahrenheit"));
    chart.setHistory({}, die, false);
    // With no readings the range is still one unit high, so the scale never has zero height here.
    EXPECT_EQ(chart.range(), (std::pair<double, double>{0, 1}));
    EXPECT_EQ(chart.accessibleDescription(), QStringLiteral("0 readings. Latest: Unavailable degrees Celsius"));
    // A processor that reports no utilization breaks its line.
    StatisticsHistoryPoint busy;
    busy.hardware = platform::HardwareSnapshot();
    busy.hardware->gpu.capturedAt = at;
    platform::GPUReading device;
    device.id = 7;
    busy.hardware->gpu.devices = {device};
    chart.setHistory({busy}, HardwareHistoryChart::GPU{7}, false);
    EXPECT_TRUE(chart.points().isEmpty());
    // Utilization is drawn on a fixed 0 to 100 scale, even with no points.
    EXPECT_EQ(chart.range(), (std::pair<double, double>{0, 100}));
}

// Makes a drive without a log or verdict, which tests then add as needed. The id doubles as the
// device name and is the prefix of the drive's row keys, such as "sda-status".
platform::DriveHealthReading drive(const char* id, HardwareReadState state) {
    platform::DriveHealthReading reading;
    reading.id = QLatin1String(id);
    reading.name = QStringLiteral("Disk ") + QLatin1String(id);
    reading.bsdName = QLatin1String(id);
    reading.capturedAt = at;
    reading.state = state;
    return reading;
}

TEST(StatisticsHardwareViewTest, DriveHealthShowsEachDrivesVerdictAndItsLog) {
    Statistics s;
    platform::HardwareSnapshot readings = hardware();
    // Five drives cover the separate outcomes: an NVMe log, an exceeded ATA threshold, a device
    // that exposes nothing, a successful read with no verdict, and a missing health reader.
    platform::DriveHealthReading nvme = drive("nvme0n1", HardwareReadState::available);
    platform::NVMeHealth log;
    log.temperature = 38;
    // Endurance can pass 100 percent and must be shown as 104%, not capped. The available spare is
    // left unset while its threshold is set, to show that one can be missing without the other.
    log.enduranceUsedPercent = 104;
    log.spareThreshold = 10;
    log.bytesRead = QStringLiteral("0");
    // Lifetime counters are text because they can exceed 64 bits. This one has 25 digits where a
    // quint64 holds at most 20, so it is shown digit for digit with "bytes" and not scaled to a
    // larger unit.
    log.bytesWritten = QStringLiteral("1234567890123456789012345");
    log.powerOnHours = QStringLiteral("8123");
    nvme.nvme = log;
    platform::DriveHealthReading ata = drive("sda", HardwareReadState::available);
    ata.ataThresholdExceeded = true;
    platform::DriveHealthReading unread = drive("nvme1n1", HardwareReadState::unsupported);
    unread.healthReaderMissing = true;
    readings.drives = {nvme, ata, drive("sdb", HardwareReadState::unsupported), drive("sdc", HardwareReadState::available),
                       unread};
    s.sampler.next.hardware = readings;
    s.read(1);
    StatisticsDriveHealthView view(s.controller);
    // Off: only the switch and its caption, whatever the reading holds.
    EXPECT_EQ(view.rows()->keys(), (QStringList{QStringLiteral("smart"), QStringLiteral("caption")}));

    static_cast<QAbstractButton*>(view.rows()->control(QStringLiteral("smart")))->click();
    EXPECT_TRUE(s.controller.preferences().effectiveOptions().effectiveHardware().smart);
    // The defaults being stored along with the switch must leave sensor collection on.
    EXPECT_TRUE(s.controller.preferences().effectiveOptions().effectiveHardware().sensors);
    // The card is filled by the next reading after the switch is on; the view built earlier
    // follows the controller.
    s.read(1);
    StatisticsRows& rows = *view.rows();
    EXPECT_EQ(rows.text(QStringLiteral("nvme0n1-status")), QStringLiteral("No critical warnings"));
    EXPECT_EQ(rows.text(QStringLiteral("nvme0n1-endurance")), QStringLiteral("104%"));
    EXPECT_EQ(rows.text(QStringLiteral("nvme0n1-spare")), QStringLiteral("Unavailable"));
    EXPECT_EQ(rows.text(QStringLiteral("nvme0n1-threshold")), QStringLiteral("10%"));
    EXPECT_EQ(rows.text(QStringLiteral("nvme0n1-read")), QStringLiteral("0 B"));
    EXPECT_EQ(rows.text(QStringLiteral("nvme0n1-written")), QStringLiteral("1234567890123456789012345 bytes"));
    EXPECT_EQ(rows.text(QStringLiteral("sda-status")), QStringLiteral("SMART threshold exceeded"));
    EXPECT_TRUE(rows.contains(QStringLiteral("sda-ata")));
    EXPECT_FALSE(rows.contains(QStringLiteral("sda-nvme0n1-endurance")));
    EXPECT_EQ(rows.text(QStringLiteral("sdb-status")), QStringLiteral("Not exposed by this device"));
    EXPECT_TRUE(rows.contains(QStringLiteral("sdb-unsupported")));
    EXPECT_FALSE(rows.contains(QStringLiteral("sdb-measured")));
    // The read succeeded but brought neither a log nor an ATA result. That must not look like a
    // healthy drive, so the status is Unavailable, while the time of measurement is still shown.
    EXPECT_EQ(rows.text(QStringLiteral("sdc-status")), QStringLiteral("Unavailable"));
    EXPECT_TRUE(rows.contains(QStringLiteral("sdc-measured")));
    EXPECT_FALSE(rows.contains(QStringLiteral("none")));
    EXPECT_FALSE(rows.contains(QStringLiteral("nvme1n1-unsupported"))) << "the drive is not the one at fault";
    EXPECT_TRUE(rows.text(QStringLiteral("nvme1n1-readerMissing")).contains(QStringLiteral("quorvel-setup enable")));
    rows.setOpen(QStringLiteral("nvme0n1-details"), true);
    statisticsviews::fitHeight(view, 560);
    talvorn::testing::writeShot(view, QStringLiteral("statistics-drive-health"));

    // An empty drive list with collection on gives a single explanation in the "none" row. The
    // rows reference taken earlier stays valid, because the same view updates itself.
    readings.drives.clear();
    s.sampler.next.hardware = readings;
    s.read(1);
    EXPECT_EQ(rows.text(QStringLiteral("none")),
              QStringLiteral("No compatible physical disk inventory is available. Try Refresh."));
    // Text that is not a plain number is passed through unchanged with "bytes" after it, and empty
    // text leaves just the suffix with its space.
    EXPECT_EQ(StatisticsDriveHealthView::lifetimeBytes(QStringLiteral("12x"), QStringLiteral("binary")),
              QStringLiteral("12x bytes"));
    EXPECT_EQ(StatisticsDriveHealthView::lifetimeBytes(QString(), QStringLiteral("binary")), QStringLiteral(" bytes"));
}

} // namespace
} // namespace talvorn
