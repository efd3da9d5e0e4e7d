/*
 * Checks how cumulative disk byte counters become rates, line segments and CSV rows. Samples go
 * through a reducer that remembers the previous one, so the order of the calls matters: each
 * expectation depends on the sample reduced just before it. The same rates are then followed
 * through the wider StatisticsReducer, and lastly finished snapshots are written as CSV without
 * any reducer.
 */
#include "TALVORN/statistics/core/DiskActivity.h"
#include "TALVORN/statistics/core/StatisticsReducer.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

const QDateTime at = QDateTime::fromSecsSinceEpoch(1'772'352'309, Qt::UTC); // 2026-03-01T08:05:09Z

DiskActivityCounter disk(const char* id, std::optional<quint64> read, std::optional<quint64> written) {
    DiskActivityCounter counter;
    counter.id = QLatin1String(id);
    counter.name = QStringLiteral("Disk ") + QLatin1String(id);
    counter.bsdName = QStringLiteral("sd") + QLatin1String(id);
    counter.bytesRead = read;
    counter.bytesWritten = written;
    return counter;
}

// The capture time moves along with the uptime, so the two agree within a test. The 1 comes back
// as the snapshot's unclassifiedDevices.
DiskActivitySample sample(double uptime, QList<DiskActivityCounter> devices) {
    return DiskActivitySample{at.addSecs(qint64(uptime)), uptime, std::move(devices), 1, false};
}

TEST(DiskActivityTest, RatesNeedThePreviousCountersWithinTheGapAndBreakTheirLinesOtherwise) {
    DiskActivityReducer reducer;
    const auto first = reducer.reduce(sample(10, {disk("a", 1000, 0)}), 10);
    ASSERT_TRUE(first);
    ASSERT_EQ(first->devices.size(), 1);
    // A first sample still lists its disks, but there is no earlier counter to subtract, so the
    // rate is missing rather than zero.
    EXPECT_FALSE(first->devices[0].read);
    EXPECT_EQ(first->unclassifiedDevices, 1);

    const auto second = reducer.reduce(sample(12, {disk("a", 5000, 2048), disk("b", 7, 7)}), 10);
    ASSERT_EQ(second->devices.size(), 2);
    // (5000 - 1000) bytes over 12 - 10 seconds is 2000 per second; the written bytes give 2048 / 2
    // = 1024. Disk b appears here for the first time, so it has no rate yet although the reducer
    // already has a previous sample.
    EXPECT_EQ(second->devices[0].read, 2000);
    EXPECT_EQ(second->devices[0].write, 1024);
    EXPECT_FALSE(second->devices[1].read);
    const quint64 readLine = second->devices[0].readSegment;

    // A counter that went down (a reset disk) has no rate and starts a new line; the other keeps its own.
    const auto third = reducer.reduce(sample(14, {disk("a", 10, 4096), disk("b", 9, 9)}), 10);
    EXPECT_FALSE(third->devices[0].read);
    // Reads and writes are judged separately: the read counter fell from 5000 to 10, while the
    // write counter still rose by 2048 in two seconds and keeps its segment.
    EXPECT_EQ(third->devices[0].write, 1024);
    EXPECT_NE(third->devices[0].readSegment, readLine);
    EXPECT_EQ(third->devices[0].writeSegment, second->devices[0].writeSegment);
    EXPECT_EQ(third->devices[1].read, 1);
    // The line that began without a rate at b's first appearance goes on once a rate exists, here
    // (9 - 7) / 2 = 1.
    EXPECT_EQ(third->devices[1].readSegment, second->devices[1].readSegment);

    // Beyond the gap, or a clock that went back: no rate for anyone.
    EXPECT_FALSE(reducer.reduce(sample(30, {disk("a", 20, 5000)}), 10)->devices[0].write);
    EXPECT_FALSE(reducer.reduce(sample(29, {disk("a", 30, 6000)}), 10)->devices[0].write);
    // No sample forgets everything: the next one has nothing to compare with.
    EXPECT_FALSE(reducer.reduce(std::nullopt, 10));
    // Only two seconds after the sample at 29 and with a higher counter, so a remembered sample
    // would have given (7000 - 6000) / 2 = 500. The missing rate shows that the empty reduce
    // cleared it.
    EXPECT_FALSE(reducer.reduce(sample(31, {disk("a", 40, 7000)}), 10)->devices[0].write);
}

TEST(DiskActivityTest, TheStatisticsReducerCarriesDiskRatesAndItsResetBreaksThem) {
    StatisticsReducer reducer;
    RawStatisticsSample raw;
    raw.uptime = 100;
    raw.capturedAt = at;
    raw.diskActivity = sample(100, {disk("a", 0, 0)});
    EXPECT_TRUE(reducer.reduce(raw, {}, 10).point.diskActivity);
    raw.uptime = 101;
    raw.diskActivity = sample(101, {disk("a", 512, 0)});
    const auto measured = reducer.reduce(raw, {}, 10);
    ASSERT_TRUE(measured.snapshot.diskActivity);
    EXPECT_EQ(measured.snapshot.diskActivity->devices[0].read, 512);
    // One second and 512 bytes separate the samples on either side of the reset, which would
    // otherwise be a valid rate. Segment numbers keep rising across the reset, so the new readings
    // can't be joined to the old line.
    reducer.reset();
    raw.uptime = 102;
    raw.diskActivity = sample(102, {disk("a", 1024, 0)});
    const auto after = reducer.reduce(raw, {}, 10);
    EXPECT_FALSE(after.point.diskActivity->devices[0].read);
    EXPECT_GT(after.point.diskActivity->devices[0].readSegment, measured.point.diskActivity->devices[0].readSegment);
}

TEST(DiskActivityTest, TheCsvHasOneRowPerDiskOfEachPoint) {
    EXPECT_EQ(DiskActivitySnapshot::csvText({}),
              QStringLiteral("timestamp_utc,registry_identity,disk,device,location,read_bytes_per_second,"
                             "write_bytes_per_second,driver_bytes_read,driver_bytes_written,read_segment,"
                             "write_segment,inventory_status\r\n"));
    DiskActivityCounter counter = disk("259:9", 4096, std::nullopt);
    counter.name = QStringLiteral("=Evil \"disk\"");
    counter.isExternal = true;
    // The read rate is known and the write rate isn't, so the row has 1.500 followed by an empty
    // cell. The final true turns the inventory status into truncated.
    DiskActivitySnapshot snapshot{at, {{counter, 1.5, std::nullopt, 3, 4}}, 0, true};
    const QString text = DiskActivitySnapshot::csvText({snapshot, snapshot});
    const QString row = QStringLiteral("2026-03-01T08:05:09Z,\"259:9\",\"'=Evil \"\"disk\"\"\",\"sd259:9\",external,1.500,,"
                                       "4096,,3,4,truncated");
    // The same snapshot given twice yields two rows: nothing is merged by time or by disk.
    EXPECT_EQ(text.count(row + QStringLiteral("\r\n")), 2);
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));

    // A model a device's firmware reports is outside input: leading spaces or a line feed don't hide a formula.
    for (const auto& [name, cell] : std::initializer_list<std::pair<QString, QString>>{
             {QStringLiteral("  =HYPERLINK(1)"), QStringLiteral("\"'  =HYPERLINK(1)\"")},
             {QStringLiteral("\n+1"), QStringLiteral("\"'\n+1\"")},
             {QStringLiteral("Disk -1"), QStringLiteral("\"Disk -1\"")}}) {
        // The apostrophe goes before the leading whitespace, which is itself kept. A minus sign in
        // the middle, as in "Disk -1", needs no guard.
        counter.name = name;
        const QString guarded = DiskActivitySnapshot::csvText({DiskActivitySnapshot{at, {{counter, 1.5, std::nullopt, 3, 4}}, 0, false}});
        EXPECT_TRUE(guarded.contains(QStringLiteral("\"259:9\",") + cell + QStringLiteral(","))) << name.toStdString();
    }
}

} // namespace
} // namespace talvorn
