/*
 * Compares the CSV and JSON exports with stored golden files and pins down the cell rules behind
 * them. The shared golden points go through batteryExportData(), whose flag selects JSON when
 * true, and the resulting bytes must match exactly, line endings included.
 */
#include "TALVORN/power/battery/BatteryExport.h"
#include "TALVORN/kit/ExportFormatting.h"
#include "tests/power/battery/BatteryExportGolden.h"
#include "tests/power/battery/BatteryTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>
#include <limits>

namespace talvorn {
namespace {

// A file that cannot be opened is reported here with its name, and the function still returns, so
// the caller's comparison runs too.
QByteArray golden(const char* name) {
    QFile file(testing::batteryExportFixtures() + QLatin1Char('/') + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// German writes a decimal comma, which would split a CSV number into two fields. The old locale is
// restored before ASSERT_OK, since a failing ASSERT returns at once and would leave German set for
// later tests.
TEST(BatteryExportTest, CsvMatchesTheGoldenFileInAnyLocale) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const auto bytes = batteryExportData(testing::batteryExportGoldenPoints(), false);
    QLocale::setDefault(saved);
    ASSERT_OK(bytes);
    EXPECT_EQ(bytes->toStdString(), golden("export.csv").toStdString());
}

TEST(BatteryExportTest, JsonMatchesTheGoldenFile) {
    const auto bytes = batteryExportData(testing::batteryExportGoldenPoints(), true);
    ASSERT_OK(bytes);
    EXPECT_EQ(bytes->toStdString(), golden("export.json").toStdString());
}

TEST(BatteryExportTest, AnEmptyListGivesTheHeaderAndAnEmptyRecord) {
    EXPECT_TRUE(batteryExportData({}, false)->endsWith("capacity_source\r\n"));
    EXPECT_EQ(batteryExportData({}, false)->count("\r\n"), 1);
    EXPECT_EQ(*batteryExportData({}, true), QByteArray("{\n    \"points\": [\n    ],\n    \"version\": 1\n}\n"));
}

// A leading =, +, -, @, tab or carriage return gets an apostrophe inside the quotes. Inner quotes
// are doubled, and empty text still gives a quoted cell.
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

// Missing values and NaN both become empty cells, while the on-screen percent uses a dash.
TEST(BatteryExportTest, ExportNumbersHaveThreeDecimalsAndNoGrouping) {
    EXPECT_EQ(formatExportNumber(-18.0), QStringLiteral("-18.000"));
    EXPECT_EQ(formatExportNumber(1234567.25), QStringLiteral("1234567.250"));
    EXPECT_EQ(formatExportNumber(std::nullopt), QString());
    EXPECT_EQ(formatExportNumber(std::numeric_limits<double>::quiet_NaN()), QString());
    EXPECT_EQ(formatPercent(std::nullopt), QStringLiteral("—"));
}

} // namespace
} // namespace talvorn
