/*
 * Pins down which archive points and documents count as valid, and that encoding and decoding keep
 * them so. Points are built around one fixed start, checked alone with isValid, then gathered in a
 * StatisticsArchiveFile, whose own check also covers version, point count and distinct ids. The
 * later tests send documents through encode and decode, where a single bad value costs the whole
 * document and rounding must not push a value out of its limits.
 */
#include "TALVORN/statistics/archive/StatisticsArchiveFile.h"
#include "TALVORN/statistics/archive/StatisticsArchiveMetric.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <limits>

namespace talvorn {
namespace {

const QDateTime noon(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc());

// Gives each point an id of its own, because two points with the same id make a document invalid.
// Network, disk and hardware sources stay unset.
StatisticsArchivePoint pointWith(const QString& key, StatisticsAggregate aggregate) {
    StatisticsArchivePoint point;
    point.id = QUuid::createUuid();
    point.start = noon;
    point.metrics.insert(key, aggregate);
    return point;
}

// The smallest useful aggregate: one sample over 2 seconds, with mean, minimum and maximum equal,
// so only the key or the value can make it invalid.
StatisticsAggregate flat(double value) {
    return {value, value, value, 1, 2};
}

TEST(StatisticsArchiveRecordsTest, AggregatesAreValidOnlyWithinTheirMetricsRangeAndLimits) {
    struct Case {
        const char* name;
        QString key;
        StatisticsAggregate aggregate;
        bool valid;
    };
    // NaN compares false with both bounds, so a check that merely asks whether the mean is below
    // the minimum or above the maximum would let it pass.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The ends of a range belong to it: -20 and 150 degrees pass, 150.5 does not. Covered seconds
    // must be above 0 and may exceed 300 by a small tolerance, so 300.01 passes and 300.02 fails.
    // There must be at least one sample, 1001 are too many, and the mean must lie between minimum
    // and maximum. Keys match by case, and a rate may reach 2^64 itself.
    const Case cases[] = {
        {"temperature ends", QStringLiteral("Sensor Temperature"), {0, -20, 150, 3, 300}, true},
        {"below -20", QStringLiteral("Sensor Temperature"), {0, -20.5, 10, 3, 300}, false},
        {"above 150", QStringLiteral("Sensor Temperature"), {0, -20, 150.5, 3, 300}, false},
        {"cpu above 100", QStringLiteral("CPU"), {50, 0, 100.0001, 3, 300}, false},
        {"covered 300.01", QStringLiteral("CPU"), {50, 0, 100, 3, 300.01}, true},
        {"covered 300.02", QStringLiteral("CPU"), {50, 0, 100, 3, 300.02}, false},
        {"covered 0", QStringLiteral("CPU"), {50, 0, 100, 3, 0}, false},
        {"no samples", QStringLiteral("CPU"), {50, 0, 100, 0, 10}, false},
        {"1001 samples", QStringLiteral("CPU"), {50, 0, 100, 1001, 10}, false},
        {"mean outside", QStringLiteral("CPU"), {60, 0, 50, 3, 10}, false},
        {"mean not a number", QStringLiteral("CPU"), {nan, 0, 50, 3, 10}, false},
        {"single segment", QStringLiteral("CPU"), flat(42), true},
        {"key in other case", QStringLiteral("cpu"), flat(42), false},
        {"unknown key", QStringLiteral("Wind"), flat(42), false},
        {"rate at 2^64", QStringLiteral("Network Receive"), {1, 0, 18446744073709551616.0, 2, 4}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pointWith(c.key, c.aggregate).isValid(), c.valid) << c.name;
}

TEST(StatisticsArchiveRecordsTest, LabelsAreMeasuredInUtf8Bytes) {
    StatisticsArchivePoint point = pointWith(QStringLiteral("CPU"), flat(1));
    point.network = QString(100, QLatin1Char('n'));
    EXPECT_TRUE(point.isValid());
    // Still 100 characters, but é takes two bytes in UTF-8, which makes 101 and goes over the
    // limit that the 100 letters above just met.
    point.network = QString(99, QLatin1Char('n')) + QStringLiteral("é");
    EXPECT_FALSE(point.isValid());
    // Each label is cleared before the next one is tried, so a refusal can come only from the
    // value just set.
    point.network.reset();
    point.disk = QString(401, QLatin1Char('d'));
    EXPECT_FALSE(point.isValid());
    point.disk.reset();
    // An empty map of sources is accepted, unlike an empty map of metrics below.
    point.hardwareSources = QMap<QString, QString>{};
    EXPECT_TRUE(point.isValid());
    point.metrics.clear();
    EXPECT_FALSE(point.isValid());
}

TEST(StatisticsArchiveRecordsTest, DocumentsAreAllOrNothing) {
    StatisticsArchiveFile file;
    file.points = {pointWith(QStringLiteral("CPU"), flat(1)), pointWith(QStringLiteral("CPU"), flat(2))};
    EXPECT_TRUE(file.isValid());
    file.points[1].start = file.points[0].start;
    EXPECT_TRUE(file.isValid()) << "repeated starts are fine";
    file.points[1].id = file.points[0].id;
    EXPECT_FALSE(file.isValid());
    // Undoes the duplicate id, which leaves the version as the only thing wrong.
    file.points[1].id = QUuid::createUuid();
    file.version = 2;
    EXPECT_FALSE(file.isValid());
    file.version = 1;
    // Stops at one point more than mostPoints. The version is back at 1 and the ids are distinct,
    // so the count alone makes the document invalid.
    while (file.points.size() <= StatisticsArchiveFile::mostPoints)
        file.points.append(pointWith(QStringLiteral("CPU"), flat(3)));
    EXPECT_FALSE(file.isValid());
}

TEST(StatisticsArchiveRecordsTest, PointsRoundTripAndLeaveAbsentSourcesOut) {
    StatisticsArchiveFile file;
    file.points = {pointWith(QStringLiteral("CPU"), {12.5, 1.25, 99.5, 150, 300})};
    StatisticsArchivePoint full = pointWith(QStringLiteral("Fan Speed"), flat(1200));
    full.network = QStringLiteral("2:wlan0");
    full.disk = QStringLiteral("Disk · nvme0n1 [259:0]");
    full.hardwareSources = QMap<QString, QString>{{QStringLiteral("Fan Speed"), QStringLiteral("SMC:F0Ac")}};
    file.points.append(full);
    const QByteArray bytes = file.encode();
    const QJsonObject first =
        QJsonDocument::fromJson(bytes).object()[QStringLiteral("points")].toArray()[0].toObject();
    // Unset sources must leave no key behind, not even a null one.
    EXPECT_FALSE(first.contains(QStringLiteral("network")));
    EXPECT_FALSE(first.contains(QStringLiteral("hardwareSources")));
    EXPECT_EQ(first[QStringLiteral("id")].toString(),
              file.points[0].id.toString(QUuid::WithoutBraces).toUpper());
    const auto decoded = StatisticsArchiveFile::decode(bytes);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->points, file.points);
}

TEST(StatisticsArchiveRecordsTest, WrongTypesAndBadIdentifiersFailTheWholeDocument) {
    // In turn: no version, an id that is no UUID, a start given as text, an aggregate with only
    // its mean, and a start that is a proper JSON number but far beyond a 64-bit count.
    const char* documents[] = {
        R"({"points":[]})",
        R"({"version":1,"points":[{"id":"nope","start":0,"metrics":{}}]})",
        R"({"version":1,"points":[{"id":"0B5E2C1A-1111-4222-8333-944455556666","start":"0","metrics":{}}]})",
        R"({"version":1,"points":[{"id":"0B5E2C1A-1111-4222-8333-944455556666","start":0,"metrics":{"CPU":{"mean":1}}}]})",
        R"({"version":1,"points":[{"id":"0B5E2C1A-1111-4222-8333-944455556666","start":1e300,"metrics":{}}]})",
    };
    for (const char* document : documents)
        EXPECT_FALSE(StatisticsArchiveFile::decode(QByteArray(document)).has_value()) << document;
}

// Thirty days of points with every metric and every source: the numbers are written compactly enough
// that the whole archive stays inside the history file's 16 MiB, and stays valid once written.
TEST(StatisticsArchiveRecordsTest, AMonthOfFullyPopulatedPointsFitsTheFileLimit) {
    StatisticsArchiveFile file;
    // 8640 points of 300 seconds make 30 days.
    for (int i = 0; i < 8640; ++i) {
        StatisticsArchivePoint point;
        point.id = QUuid::createUuid();
        point.start = noon.addSecs(qint64(i) * 300);
        for (const StatisticsArchiveMetric metric : allStatisticsArchiveMetrics()) {
            const auto range = acceptedRange(metric);
            // Caps the wide ranges, such as rates that reach 2^64. The factors below give long
            // fractions inside the range: for 0 to 100 the low is 12.3456789123, the high
            // 98.7654321987 and the mean about 55.8888888888, so the numbers are costly to write
            // in full.
            const double top = std::min(range.upper, 1.0e12);
            const double low = range.lower + (top - range.lower) * 0.123456789123;
            const double high = range.lower + (top - range.lower) * 0.987654321987;
            point.metrics.insert(rawValue(metric),
                                 {(low + high) / 2.0 + 1.0 / 3.0, low, high, 151, 299.999999999});
        }
        point.network = QStringLiteral("2:wlp0s20f3");
        point.disk = QStringLiteral("Samsung SSD 980 PRO 1TB · nvme0n1 [259:0]");
        point.hardwareSources = QMap<QString, QString>{
            {QStringLiteral("GPU"), QStringLiteral("AMD Radeon RX 6800 XT [1]")},
            {QStringLiteral("GPU Memory"), QStringLiteral("AMD Radeon RX 6800 XT [1]")},
            {QStringLiteral("Sensor Temperature"), QStringLiteral("SMC:TC0P")},
            {QStringLiteral("System Power"), QStringLiteral("SMC:PSTR")},
            {QStringLiteral("Fan Speed"), QStringLiteral("SMC:F0Ac")}};
        file.points.append(point);
    }
    ASSERT_TRUE(file.isValid());
    const QByteArray bytes = file.encode();
    // Leaves about 1941 bytes for a point on average.
    EXPECT_LT(bytes.size(), 16'777'216);
    const auto decoded = StatisticsArchiveFile::decode(bytes);
    ASSERT_TRUE(decoded.has_value());
    // Checked again after decoding, since rounding mean, minimum and maximum separately could
    // break their order.
    EXPECT_TRUE(decoded->isValid());
    EXPECT_EQ(decoded->points.size(), 8640);
}

TEST(StatisticsArchiveRecordsTest, WritingKeepsBoundaryValuesInsideTheirRange) {
    StatisticsArchiveFile file;
    const double justBelowTop = 18446744073709549568.0; // the largest double below 2^64
    // Values that careless rounding would spoil. Cut to 13 digits, justBelowTop reads
    // 18446744073710000000, which is above 2^64; 0.0004 seconds at three decimals reads 0, which
    // is refused. The CPU values differ only in the tenth decimal and must keep their order.
    file.points = {
        pointWith(QStringLiteral("Network Send"), {justBelowTop, justBelowTop, justBelowTop, 1, 0.0004}),
        pointWith(QStringLiteral("CPU"), {99.9999999996, 99.9999999995, 99.9999999997, 2, 1})};
    const auto decoded = StatisticsArchiveFile::decode(file.encode());
    ASSERT_TRUE(decoded.has_value());
    EXPECT_TRUE(decoded->isValid());
}

} // namespace
} // namespace talvorn
