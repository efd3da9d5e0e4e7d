/*
 * Feeds made-up samples to the reducer and checks the five-minute points it closes. A first sample
 * only sets the starting moment; each later one is weighted by the time since the sample before
 * it, and that time is split where it crosses a boundary. The wall clock decides which point the
 * time belongs to, while uptime shows gaps and restarts, so the tests move the two separately.
 * Stream keeps the reducer, the uptime and the closed points together, and its calls must come in
 * time order. The last tests cover how a sample is made from a system snapshot.
 */
#include "TALVORN/statistics/archive/StatisticsArchiveReducer.h"

#include "TALVORN/statistics/archive/StatisticsArchiveFile.h"
#include "TALVORN/statistics/core/StatisticsSnapshot.h"

#include <QRandomGenerator>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using M = StatisticsArchiveMetric;

// Two seconds before the boundary at 12:05:00; the tests reach their moments by adding to it or
// subtracting from it.
const QDateTime twelveFour(QDate(2026, 3, 1), QTime(12, 4, 58), QTimeZone::utc());

// Sets CPU and network only, so a change of network is the one source change these samples can
// cause.
StatisticsArchiveSample cpuAt(const QDateTime& at, double percent = 50,
                              QString network = QStringLiteral("2:eth0")) {
    StatisticsArchiveSample sample;
    sample.capturedAt = at;
    sample[M::cpu] = percent;
    sample.network = std::move(network);
    return sample;
}

// Folds samples every `step` seconds from `from`, uptime following the same seconds.
struct Stream {
    StatisticsArchiveReducer reducer;
    double uptime = 1000;
    QList<StatisticsArchivePoint> closed;

    // Uptime moves before the fold, so the first call of a test passes 0. The wall clock comes
    // from the sample and is not tied to uptimeStep, which lets a test make them disagree.
    void at(const StatisticsArchiveSample& sample, double uptimeStep, double maxGap = 10) {
        uptime += uptimeStep;
        closed.append(reducer.fold(sample, uptime, maxGap));
    }
};

TEST(StatisticsArchiveReducerTest, TheFirstSampleOnlyArmsAndTheBoundarySampleClosesThePoint) {
    Stream s;
    s.at(cpuAt(twelveFour), 0);
    EXPECT_TRUE(s.closed.isEmpty());
    EXPECT_FALSE(s.reducer.current().has_value());
    s.at(cpuAt(twelveFour.addSecs(2)), 2); // 12:05:00 completes the 12:00 point
    EXPECT_TRUE(s.closed.isEmpty());
    ASSERT_TRUE(s.reducer.current());
    EXPECT_EQ(s.reducer.current()->metrics[QStringLiteral("CPU")].coveredSeconds, 2);
    // The 12:00 point was complete at 12:05:00 but closes only now, when time beyond the boundary
    // arrives. The new point holds just the 2 seconds from 12:05:00.
    s.at(cpuAt(twelveFour.addSecs(4)), 2); // 12:05:02
    ASSERT_EQ(s.closed.size(), 1);
    EXPECT_EQ(s.closed[0].start, QDateTime(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc()));
    EXPECT_EQ(s.reducer.current()->start, QDateTime(QDate(2026, 3, 1), QTime(12, 5), QTimeZone::utc()));
    EXPECT_EQ(s.reducer.current()->metrics[QStringLiteral("CPU")].coveredSeconds, 2);
}

TEST(StatisticsArchiveReducerTest, AnIntervalAcrossABoundaryCountsInBothPoints) {
    Stream s;
    s.at(cpuAt(twelveFour.addSecs(-1)), 0);    // 12:04:57
    s.at(cpuAt(twelveFour.addSecs(1), 20), 2); // 12:04:59
    s.at(cpuAt(twelveFour.addSecs(3), 80), 2); // 12:05:01
    ASSERT_EQ(s.closed.size(), 1);
    // A value counts for the interval that ends at its sample: 20 for two seconds, then 80 for one
    // second on each side of 12:05:00. The old point's mean is (40 + 80) / 3 = 40, and the 50 of
    // the first sample counts nowhere. The split interval adds a sample to both points.
    const StatisticsAggregate old = s.closed[0].metrics[QStringLiteral("CPU")];
    EXPECT_EQ(old.samples, 2);
    EXPECT_DOUBLE_EQ(old.coveredSeconds, 3);
    EXPECT_DOUBLE_EQ(old.mean, (20 * 2 + 80 * 1) / 3.0);
    EXPECT_EQ(old.maximum, 80);
    const StatisticsAggregate next = s.reducer.current()->metrics[QStringLiteral("CPU")];
    EXPECT_EQ(next.samples, 1);
    EXPECT_DOUBLE_EQ(next.coveredSeconds, 1);
}

TEST(StatisticsArchiveReducerTest, GapsClockJumpsAndRestartsBreakTheStream) {
    struct Case {
        const char* name;
        double uptimeStep;
        qint64 clockStepMs;
        bool breaks;
    };
    // A gap equal to maxGap still passes. The clock may stray a little from uptime, 0.9 s here,
    // but not by an hour, and uptime must move forward.
    const Case cases[] = {
        {"exactly maxGap", 10, 10'000, false},       {"beyond maxGap", 11, 11'000, true},
        {"clock an hour ahead", 2, 3'602'000, true}, {"clock 0.9 s off", 2, 2'900, false},
        {"uptime went back", -5, 2'000, true},       {"uptime stood still", 0, 2'000, true},
    };
    for (const Case& c : cases) {
        Stream s;
        s.at(cpuAt(twelveFour.addSecs(-100)), 0);
        s.at(cpuAt(twelveFour.addSecs(-98)), 2);
        ASSERT_TRUE(s.reducer.current()) << c.name;
        s.at(cpuAt(twelveFour.addSecs(-98).addMSecs(c.clockStepMs)), c.uptimeStep);
        // A break closes what was gathered and leaves no current point, because the sample after
        // it only arms the reducer again. In the cases that go on, the clock stays before 12:05,
        // so no boundary can close the point.
        EXPECT_EQ(s.closed.size(), c.breaks ? 1 : 0) << c.name;
        EXPECT_EQ(s.reducer.current().has_value(), !c.breaks) << c.name;
    }
}

TEST(StatisticsArchiveReducerTest, ChangedSourcesCloseThePointAndTheIntervalGoesOnInANewOne) {
    Stream s;
    s.at(cpuAt(twelveFour.addSecs(-100)), 0);
    s.at(cpuAt(twelveFour.addSecs(-98)), 2);
    s.at(cpuAt(twelveFour.addSecs(-96), 50, QStringLiteral("3:wlan0")), 2);
    ASSERT_EQ(s.closed.size(), 1);
    EXPECT_EQ(s.closed[0].network, QStringLiteral("2:eth0"));
    EXPECT_EQ(s.reducer.current()->network, QStringLiteral("3:wlan0"));
    // Both points start at 12:00, so a start does not identify a point. The interval that ends at
    // the changed sample belongs to the new network.
    EXPECT_EQ(s.reducer.current()->start, s.closed[0].start);
}

TEST(StatisticsArchiveReducerTest, ValuesOutsideTheirRangeAreLeftOutAndEmptyPointsDropped) {
    Stream s;
    s.at(cpuAt(twelveFour.addSecs(-100), 100.4), 0);
    s.at(cpuAt(twelveFour.addSecs(-98), 100.4), 2);
    // The interval is counted although its only value is refused: a current point exists, with no
    // metrics in it.
    ASSERT_TRUE(s.reducer.current());
    EXPECT_TRUE(s.reducer.current()->metrics.isEmpty());
    StatisticsArchiveSample cold = cpuAt(twelveFour.addSecs(-96), 100);
    // Below the lower end of -20, so it alone is left out; the GPU memory of the same sample is
    // kept.
    cold[M::temperature] = -25;
    cold[M::gpuMemory] = 3.0 * 1024 * 1024 * 1024;
    s.at(cold, 2);
    EXPECT_FALSE(s.reducer.current()->metrics.contains(QStringLiteral("Sensor Temperature")));
    EXPECT_EQ(s.reducer.current()->metrics[QStringLiteral("GPU Memory")].mean, 3.0 * 1024 * 1024 * 1024);
    EXPECT_TRUE(s.reducer.close().has_value());
    // Closing also forgets the last uptime, so nothing is left to measure a next interval from.
    EXPECT_FALSE(s.reducer.lastUptime().has_value());
}

// The wall clock jitters against uptime: without care the same wall-clock milliseconds are folded twice
// and an interval covers more than its 300 seconds, which the archive refuses.
TEST(StatisticsArchiveReducerTest, AJitteringClockNeverCoversMoreThanTheInterval) {
    Stream s;
    // A fixed seed gives the same jitter in every run.
    QRandomGenerator random(7);
    QDateTime wall = twelveFour.addSecs(-298 + 60);
    s.at(cpuAt(wall), 0);
    for (int i = 0; i < 3000; ++i) {
        // The upper bound is exclusive, so a step lasts 1950 to 2050 ms while uptime moves by
        // exactly 2 s.
        wall = wall.addMSecs(2000 + random.bounded(-50, 51));
        // A single setback of half a second. With the jitter this step is at most 550 ms short of
        // uptime, less than the 0.9 s that the break test lets pass.
        if (i == 1500)
            wall = wall.addMSecs(-500);
        s.at(cpuAt(wall, random.bounded(100.0)), 2);
    }
    // The last point is still open after the loop and has to be closed by hand to be checked too.
    if (auto last = s.reducer.close())
        s.closed.append(*last);
    // 3000 steps of about 2 s are some 6000 s, or 20 intervals; this makes sure the loop below has
    // enough points to check.
    ASSERT_GT(s.closed.size(), 15);
    for (const StatisticsArchivePoint& point : s.closed) {
        EXPECT_TRUE(point.isValid()) << point.metrics[QStringLiteral("CPU")].coveredSeconds;
        // Stricter than isValid, which would accept 300.01.
        EXPECT_LE(point.metrics[QStringLiteral("CPU")].coveredSeconds, 300.0);
    }
}

// Samples faster than a point may count: the point closes at the limit and the interval continues.
TEST(StatisticsArchiveReducerTest, APointNeverHoldsMoreSegmentsThanAllowed) {
    Stream s;
    // 12:00:08. The 2500 steps of 0.1 s end at 12:04:18, before the boundary, so only the sample
    // limit can close a point here.
    QDateTime wall = twelveFour.addSecs(-290);
    s.at(cpuAt(wall), 0);
    for (int i = 0; i < 2500; ++i) {
        wall = wall.addMSecs(100);
        s.at(cpuAt(wall), 0.1);
    }
    ASSERT_FALSE(s.closed.isEmpty());
    for (const StatisticsArchivePoint& point : s.closed) {
        EXPECT_TRUE(point.isValid());
        EXPECT_LE(point.metrics[QStringLiteral("CPU")].samples, 1000);
    }
    EXPECT_TRUE(s.reducer.current()->isValid());
}

TEST(StatisticsArchiveReducerTest, MemoryBytesAreSummedWithoutWrapping) {
    EXPECT_DOUBLE_EQ(*StatisticsArchiveSample::memoryPercent(1000, 200, 100, 200), 50);
    EXPECT_FALSE(StatisticsArchiveSample::memoryPercent(0, 1, 1, 1).has_value());
    // In 64 bits this sum wraps round to 1, which would pass as 0.1 percent of 1000; no value is
    // expected instead.
    EXPECT_FALSE(StatisticsArchiveSample::memoryPercent(1000, ~quint64(0), 2, 0).has_value());
}

TEST(StatisticsArchiveReducerTest, SnapshotsGiveHardwareLabelsAndStaleSensorsAreLeftOut) {
    StatisticsSnapshot snapshot;
    snapshot.capturedAt = twelveFour;
    snapshot.cpu = CPULoad{0.25, 0.5, {}};
    platform::HardwareSnapshot hardware;
    platform::GPUReading gpu;
    gpu.id = 7;
    gpu.name = QStringLiteral("Radeon");
    gpu.utilization = 40.0;
    gpu.memoryUsed = quint64(1) << 30;
    hardware.gpu.devices = {gpu};
    hardware.sensors.state = platform::HardwareReadState::available;
    // Exactly 15 s older than the snapshot, the greatest age accepted here; the end of the test
    // tries 16 s.
    hardware.sensors.capturedAt = twelveFour.addSecs(-15);
    hardware.sensors.values = {
        {QStringLiteral("TC0P"), QStringLiteral("CPU Package"), platform::SensorUnit::celsius, 55, {}},
        {QStringLiteral("PSTR"), QStringLiteral("System"), platform::SensorUnit::watts, 18, {}}};
    platform::FanReading fan;
    // The label below says "Fan 2": ids count from 0, the names shown from 1.
    fan.id = 1;
    fan.rpm = 1800.0;
    hardware.sensors.fans = {fan};
    snapshot.hardware = hardware;
    StatisticsArchiveSample sample = StatisticsArchiveSample::from(snapshot, std::nullopt);
    // The first two load fractions are added and turned into percent: (0.25 + 0.5) × 100 = 75.
    EXPECT_DOUBLE_EQ(*sample[M::cpu], 75);
    EXPECT_EQ(sample.hardwareSources.value(QStringLiteral("GPU")), QStringLiteral("Radeon [7]"));
    // The label is built from the sensor's readable name, not from its key TC0P.
    EXPECT_EQ(sample.hardwareSources.value(QStringLiteral("Sensor Temperature")), QStringLiteral("hwmon:CPU Package"));
    EXPECT_EQ(sample.hardwareSources.value(QStringLiteral("System Power")), QStringLiteral("hwmon:System"));
    EXPECT_EQ(sample.hardwareSources.value(QStringLiteral("Fan Speed")), QStringLiteral("hwmon:Fan 2"));
    EXPECT_DOUBLE_EQ(*sample[M::gpuMemory], double(quint64(1) << 30));
    EXPECT_FALSE(sample.network);

    // The sources carry the names a user knows, not the kernel's numbers.
    platform::NetworkCounter eth;
    eth.name = QStringLiteral("eth0");
    eth.index = 4;
    snapshot.interface = eth;
    EXPECT_EQ(StatisticsArchiveSample::from(snapshot, std::nullopt).network, QStringLiteral("eth0"));

    // One second older and the temperature and the fan's source are gone. The GPU stays, as its
    // reading does not depend on the age of the sensors.
    snapshot.hardware->sensors.capturedAt = twelveFour.addSecs(-16);
    sample = StatisticsArchiveSample::from(snapshot, std::nullopt);
    EXPECT_FALSE(sample[M::temperature].has_value());
    EXPECT_FALSE(sample.hardwareSources.contains(QStringLiteral("Fan Speed")));
    EXPECT_TRUE(sample.hardwareSources.contains(QStringLiteral("GPU")));
}

} // namespace
} // namespace talvorn
