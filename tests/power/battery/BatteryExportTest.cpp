#include "TALVORN/power/battery/BatteryExport.h"
#include "TALVORN/statistics/archive/ExportFormatting.h"
#include "tests/power/battery/BatteryTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>
#include <limits>

namespace talvorn {
namespace {

QList<BatteryHistoryPoint> goldenPoints() {
    const QUuid segment(QStringLiteral("{6F1A2B3C-4D5E-4F60-8172-93A4B5C6D7E8}"));
    BatterySnapshot full;
    full.capturedAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 678), Qt::UTC);
    full.percentage = 81;
    full.isCharging = false;
    full.isPresent = true;
    full.isExternalPower = false;
    full.sourceName = QStringLiteral("BAT0");
    full.minutesRemaining = 200;
    full.voltageMillivolts = 12000;
    full.currentMilliamps = -1500;
    full.temperatureCelsius = 31;
    full.health = QStringLiteral("=cmd|' /C calc'!A0 \"quoted\"");
    full.cycles = 123;
    full.designCapacity = 5000;
    full.fullChargeCapacity = 4382;
    full.remainingCapacity = 2760;
    full.adapterRatedWatts = 65;
    full.capacitySource = QStringLiteral("BAT0 · charge_full");
    full.hardwareUpdatedAt = full.capturedAt;
    full.hardwareIsCharging = false;
    full.adapterPhysicallyConnected = false;
    full.hardwareFullyCharged = false;
    BatterySnapshot bare;
    bare.capturedAt = full.capturedAt.addSecs(300);
    BatterySnapshot odd = bare;
    odd.capturedAt = bare.capturedAt.addSecs(300);
    odd.remainingCapacity = 5000;
    odd.fullChargeCapacity = 4000; // a ratio above 100 is left empty
    odd.health = QStringLiteral("-5");
    return {{full, segment}, {bare, segment}, {odd, segment}};
}

QByteArray golden(const char* name) {
    QFile file(testing::batteryExportFixtures() + QLatin1Char('/') + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

TEST(BatteryExportTest, CsvMatchesTheGoldenFileInAnyLocale) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const auto bytes = batteryExportData(goldenPoints(), false);
    QLocale::setDefault(saved);
    ASSERT_OK(bytes);
    EXPECT_EQ(bytes->toStdString(), golden("export.csv").toStdString());
}

TEST(BatteryExportTest, JsonMatchesTheGoldenFile) {
    const auto bytes = batteryExportData(goldenPoints(), true);
    ASSERT_OK(bytes);
    EXPECT_EQ(bytes->toStdString(), golden("export.json").toStdString());
}

TEST(BatteryExportTest, AnEmptyListGivesTheHeaderAndAnEmptyRecord) {
    EXPECT_TRUE(batteryExportData({}, false)->endsWith("capacity_source\r\n"));
    EXPECT_EQ(batteryExportData({}, false)->count("\r\n"), 1);
    EXPECT_EQ(*batteryExportData({}, true), QByteArray("{\n    \"points\": [\n    ],\n    \"version\": 1\n}\n"));
}

TEST(BatteryExportTest, TextCellsAreGuardedAgainstFormulas) {
    const struct {
        QString text;
        QString cell;
    } cases[] = {
        {QStringLiteral("Good"), QStringLiteral("\"Good\"")},
        {QStringLiteral("=1+1"), QStringLiteral("\"'=1+1\"")},
        {QStringLiteral("+1"), QStringLiteral("\"'+1\"")},
        {QStringLiteral("-1"), QStringLiteral("\"'-1\"")},
        {QStringLiteral("@x"), QStringLiteral("\"'@x\"")},
        {QStringLiteral("\tx"), QStringLiteral("\"'\tx\"")},
        {QStringLiteral("\rx"), QStringLiteral("\"'\rx\"")},
        {QStringLiteral("a\"b"), QStringLiteral("\"a\"\"b\"")},
        {QString(), QStringLiteral("\"\"")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(batteryExportTextCell(c.text), c.cell) << c.text.toStdString();
}

TEST(BatteryExportTest, ExportNumbersHaveThreeDecimalsAndNoGrouping) {
    EXPECT_EQ(formatExportNumber(-18.0), QStringLiteral("-18.000"));
    EXPECT_EQ(formatExportNumber(1234567.25), QStringLiteral("1234567.250"));
    EXPECT_EQ(formatExportNumber(std::nullopt), QString());
    EXPECT_EQ(formatExportNumber(std::numeric_limits<double>::quiet_NaN()), QString());
    EXPECT_EQ(formatPercent(std::nullopt), QStringLiteral("—"));
}

} // namespace
} // namespace talvorn
