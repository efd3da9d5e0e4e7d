/*
 * Compares the CSV text made from hand-built archive points with text written out in full or in
 * part. A list of points goes in; the header comes out, then a line for each known metric, with
 * parts of one interval joined when their sources agree. Means, extremes and covered seconds carry
 * three decimals and identities are quoted, so a change in order, rounding or quoting shows up as
 * a difference. The locale test alters settings of the whole process and puts them back before it
 * checks.
 */
#include "TALVORN/statistics/archive/StatisticsArchiveExport.h"

#include "TALVORN/kit/ExportFormatting.h"

#include <QLocale>
#include <QTimeZone>
#include <clocale>
#include <gtest/gtest.h>
#include <limits>

namespace talvorn {
namespace {

// An empty list exports as exactly this text, so the column names are there even without data.
// Lines end in CRLF.
const QString header =
    QStringLiteral("start_utc,bin_seconds,metric,unit,time_weighted_mean,minimum,maximum,samples,"
                   "covered_seconds,network_identity,disk_identity,hardware_source\r\n");

StatisticsArchivePoint examplePoint() {
    StatisticsArchivePoint point;
    point.id = QUuid::createUuid();
    point.start = QDateTime(QDate(2025, 3, 1), QTime(12, 5), QTimeZone::utc());
    point.metrics.insert(QStringLiteral("CPU"), {12.3456, 1.5, 99.25, 150, 300});
    point.metrics.insert(QStringLiteral("Sensor Temperature"), {55.5, 40, 71.0004, 120, 240.5});
    point.metrics.insert(QStringLiteral("Battery"), {80, 79, 81, 3, 6});
    // Metric keys are matched by case: this one is unknown and gets no line in the expected text,
    // although "Battery" does.
    point.metrics.insert(QStringLiteral("battery"), {1, 1, 1, 1, 1});
    point.network = QStringLiteral("2:wlan0");
    // Begins with an equals sign and holds quotes, so this one label meets both the formula guard
    // and the doubling of quotes.
    point.disk = QStringLiteral("=Data \"fast\" · sda [8:0]");
    point.hardwareSources =
        QMap<QString, QString>{{QStringLiteral("Sensor Temperature"), QStringLiteral("SMC:TC0P")}};
    return point;
}

TEST(StatisticsArchiveExportTest, PointsBecomeOneLinePerKnownMetricInKeyOrder) {
    const QString expected =
        header +
        QStringLiteral(
            "2025-03-01T12:05:00Z,300,\"Battery\",percent,80.000,79.000,81.000,3,6.000,\"2:wlan0\","
            "\"'=Data \"\"fast\"\" · sda [8:0]\",\"\"\r\n"
            "2025-03-01T12:05:00Z,300,\"CPU\",percent,12.346,1.500,99.250,150,300.000,\"2:wlan0\","
            "\"'=Data \"\"fast\"\" · sda [8:0]\",\"\"\r\n"
            "2025-03-01T12:05:00Z,300,\"Sensor Temperature\",celsius,55.500,40.000,71.000,120,240.500,"
            "\"2:wlan0\",\"'=Data \"\"fast\"\" · sda [8:0]\",\"SMC:TC0P\"\r\n");
    EXPECT_EQ(archiveCSVText({examplePoint()}), expected);
    EXPECT_EQ(archiveCSVText({}), header);
}

// A German locale writes "12,346" for numbers: the export keeps points as decimal separators.
TEST(StatisticsArchiveExportTest, PartsOfOneIntervalFromTheSameSourcesAreOneLine) {
    // A save in the middle of the interval wrote its first 100 seconds; the other 200 came after.
    StatisticsArchivePoint first;
    first.id = QUuid::createUuid();
    first.start = QDateTime(QDate(2025, 3, 1), QTime(12, 5), QTimeZone::utc());
    first.metrics.insert(QStringLiteral("CPU"), {10, 5, 20, 50, 100});
    first.network = QStringLiteral("2:wlan0");
    // The copy keeps start and network, so the two can be joined; the new id below shows that
    // differing ids do not prevent it.
    StatisticsArchivePoint second = first;
    second.id = QUuid::createUuid();
    second.metrics = {{QStringLiteral("CPU"), {40, 2, 60, 100, 200}}, {QStringLiteral("Memory"), {50, 50, 50, 1, 200}}};
    StatisticsArchivePoint otherInterface = second;
    otherInterface.network = QStringLiteral("3:eth0");
    // The mean is weighted by covered seconds: (10 × 100 + 40 × 200) / 300 = 30 for CPU, with 2 as
    // the lower minimum, 60 as the higher maximum and 50 + 100 samples. Memory is in the second
    // part only and keeps its 200 seconds. The third point has the same start but another network,
    // so its lines stay apart.
    const QString text = archiveCSVText({first, second, otherInterface});
    EXPECT_EQ(text, header + QStringLiteral("2025-03-01T12:05:00Z,300,\"CPU\",percent,30.000,2.000,60.000,150,300.000,"
                                            "\"2:wlan0\",\"\",\"\"\r\n"
                                            "2025-03-01T12:05:00Z,300,\"Memory\",percent,50.000,50.000,50.000,1,200.000,"
                                            "\"2:wlan0\",\"\",\"\"\r\n"
                                            "2025-03-01T12:05:00Z,300,\"CPU\",percent,40.000,2.000,60.000,100,200.000,"
                                            "\"3:eth0\",\"\",\"\"\r\n"
                                            "2025-03-01T12:05:00Z,300,\"Memory\",percent,50.000,50.000,50.000,1,200.000,"
                                            "\"3:eth0\",\"\",\"\"\r\n"));
}

TEST(StatisticsArchiveExportTest, TheUsersLocaleNeverChangesTheNumbers) {
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Returns null and changes nothing where this locale is not installed; the test then still
    // runs under the German QLocale.
    const char* cLocale = std::setlocale(LC_ALL, "de_DE.UTF-8");
    const QString text = archiveCSVText({examplePoint()});
    QLocale::setDefault(previous);
    if (cLocale)
        std::setlocale(LC_ALL, "C");
    EXPECT_TRUE(text.contains(QStringLiteral(",12.346,1.500,99.250,150,300.000,")));
}

TEST(StatisticsArchiveExportTest, FieldsAreQuotedAndGuardedAgainstFormulas) {
    struct Case {
        std::optional<QString> text;
        const char* field;
    };
    // The guard is an apostrophe inside the quotes, added when the first character could start a
    // formula. A hyphen further in, as in a-b, does not bring it on.
    const Case cases[] = {
        {std::nullopt, "\"\""},
        {QStringLiteral(""), "\"\""},
        {QStringLiteral("=SUM(A1)"), "\"'=SUM(A1)\""},
        {QStringLiteral("+1"), "\"'+1\""},
        {QStringLiteral("-1"), "\"'-1\""},
        {QStringLiteral("@me"), "\"'@me\""},
        {QStringLiteral("\tx"), "\"'\tx\""},
        {QStringLiteral("\rx"), "\"'\rx\""},
        {QStringLiteral("a-b \"c\""), "\"a-b \"\"c\"\"\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(csvField(c.text), QString::fromUtf8(c.field)) << c.field;
}

TEST(StatisticsArchiveExportTest, NumbersThatAreNotFiniteLeaveTheirFieldEmpty) {
    StatisticsArchivePoint point = examplePoint();
    // Only the mean is infinite: its field stays empty between two commas, so the later columns
    // keep their places.
    point.metrics = {{QStringLiteral("CPU"), {std::numeric_limits<double>::infinity(), 1, 2, 1, 1}}};
    const QString line = archiveCSVText({point}).mid(header.size());
    EXPECT_TRUE(
        line.startsWith(QStringLiteral("2025-03-01T12:05:00Z,300,\"CPU\",percent,,1.000,2.000,1,1.000,")));
    // The sign survives rounding to zero.
    EXPECT_EQ(formatExportNumber(-0.0004), QStringLiteral("-0.000"));
}

} // namespace
} // namespace talvorn
