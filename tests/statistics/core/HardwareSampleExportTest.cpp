/*
 * Checks the CSV that lists hardware readings one metric per row. A helper builds a snapshot with
 * a GPU, two sensors and two fans, which is wrapped in history points and passed to exportRows.
 * The expected text fixes the row order, the units, the statuses and the quoting, while the
 * remaining tests cover history without hardware and the limit on how many points are read.
 */
#include "TALVORN/statistics/core/HardwareSampleExport.h"

#include <QTimeZone>
#include <gtest/gtest.h>
#include <limits>

namespace talvorn {
namespace {

const QString header = QStringLiteral("timestamp_utc,source,metric,value,unit,status\r\n");

StatisticsHistoryPoint point(std::optional<platform::HardwareSnapshot> hardware) {
    StatisticsHistoryPoint result;
    result.hardware = std::move(hardware);
    return result;
}

// Mixes present, absent and unusable values on purpose: the GPU's tiler is left unset, the second
// fan has no speed, and the voltage is infinite.
platform::HardwareSnapshot reading(const QDateTime& at) {
    platform::HardwareSnapshot hardware;
    hardware.gpu.capturedAt = at;
    platform::GPUReading gpu;
    gpu.id = 4352;
    gpu.name = QStringLiteral("Radeon RX 6600");
    gpu.utilization = 12.5;
    gpu.renderer = 10;
    gpu.memoryUsed = 1073741824;
    hardware.gpu.devices = {gpu};
    hardware.sensors.capturedAt = at;
    hardware.sensors.values = {platform::SensorReading{QStringLiteral("Tab1"), QStringLiteral("CPU \"Tctl\""),
                                                       platform::SensorUnit::celsius, 48.25, at},
                               platform::SensorReading{QStringLiteral("Vab2"), QStringLiteral("-12V rail"),
                                                       platform::SensorUnit::volts,
                                                       std::numeric_limits<double>::infinity(), at}};
    hardware.sensors.fans = {platform::FanReading{0, 812.0, {}, {}, {}, {}}, platform::FanReading{1, std::nullopt, {}, {}, {}, {}}};
    return hardware;
}

TEST(HardwareSampleExportTest, NoHardwareGivesTheHeaderAlone) {
    EXPECT_EQ(HardwareSample::exportRows({}), header);
    EXPECT_EQ(HardwareSample::exportRows({point(std::nullopt), point(std::nullopt)}), header);
}

TEST(HardwareSampleExportTest, EachReadingIsWrittenOnceWithItsStatusAndGuardedText) {
    // An hour ahead of UTC and with 250 milliseconds, so the expected 11:30:05Z shows both the
    // conversion to UTC and the dropped fraction.
    const QDateTime at(QDate(2026, 12, 18), QTime(12, 30, 5, 250), QTimeZone(3600));
    const QString text =
        HardwareSample::exportRows({point(reading(at)), point(reading(at.toUTC())), point(std::nullopt)});
    const QString t = QStringLiteral("2026-12-18T11:30:05Z");
    // An infinite voltage gives an empty value but stays available, whereas an unset tiler or fan
    // speed is unavailable. The apostrophe guards "-12V rail" only in the metric column, since the
    // source cell starts with hwmon: and not with the minus. Fans are numbered from one, so index
    // 0 is Fan 1.
    const QString expected =
        header + t +
        QStringLiteral(",\"GPU:4352 Radeon RX 6600\",\"utilization\",12.500,percent,available\r\n") + t +
        QStringLiteral(",\"GPU:4352 Radeon RX 6600\",\"renderer\",10.000,percent,available\r\n") + t +
        QStringLiteral(",\"GPU:4352 Radeon RX 6600\",\"tiler\",,percent,unavailable\r\n") + t +
        QStringLiteral(",\"GPU:4352 Radeon RX 6600\",\"memory_in_use\",1073741824.000,bytes,available\r\n") +
        t + QStringLiteral(",\"hwmon:CPU \"\"Tctl\"\"\",\"CPU \"\"Tctl\"\"\",48.250,°C,available\r\n") + t +
        QStringLiteral(",\"hwmon:-12V rail\",\"'-12V rail\",,V,available\r\n") + t +
        QStringLiteral(",\"hwmon:Fan 1\",\"actual\",812.000,rpm,available\r\n") + t +
        QStringLiteral(",\"hwmon:Fan 2\",\"actual\",,rpm,unavailable\r\n");
    EXPECT_EQ(text, expected);
}

TEST(HardwareSampleExportTest, OnlyTheFirst901PointsAreRead) {
    QList<StatisticsHistoryPoint> history;
    const QDateTime start(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    // Each point has its own second and a single fan, so it makes exactly one row and none is
    // dropped as a repeat. The fan speed identifies the point: index 900, the last one read, has
    // 1000 + 900 = 1900.
    for (int i = 0; i < 1000; ++i) {
        platform::HardwareSnapshot hardware;
        hardware.sensors.capturedAt = start.addSecs(i);
        hardware.sensors.fans = {platform::FanReading{0, 1000.0 + i, {}, {}, {}, {}}};
        history.append(point(hardware));
    }
    const QString text = HardwareSample::exportRows(history);
    // One line end for the header and one for each of the 901 rows.
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), 1 + 901);
    EXPECT_TRUE(text.contains(QStringLiteral("1900.000")));
    EXPECT_FALSE(text.contains(QStringLiteral("1901.000")));
}

} // namespace
} // namespace talvorn
