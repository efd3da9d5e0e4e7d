/*
 * Turns pairs of raw samples into loads, rates and history points, and checks the numbers that
 * come out. Ticks and bytes are running totals, so a reducer must remember the previous sample and
 * can give neither a load nor a rate for the first one. The last argument of reduce() is the
 * longest step in seconds over which two samples may still be compared. Points with the same
 * segment number belong to one unbroken line, with the network numbered apart from processor and
 * memory.
 */
#include "TALVORN/statistics/core/StatisticsReducer.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

using platform::NetworkCounter;

NetworkCounter counter(const char* name, quint32 index, quint64 received, quint64 sent) {
    NetworkCounter result;
    result.name = QString::fromLatin1(name);
    result.index = index;
    result.received = received;
    result.sent = sent;
    return result;
}

// Ticks are split 1 : 1 : 4 between user, system and idle, so any rise gives a load of 2/6. Memory
// in use is 200 + 100 + 50 of 1000, or 0.35. The second interface always carries twice the bytes
// of the first, which shows which of the two was measured.
RawStatisticsSample sampleAt(double uptime, quint32 ticks, quint64 bytes,
                             std::optional<QList<NetworkCounter>> interfaces = std::nullopt) {
    RawStatisticsSample sample;
    sample.uptime = uptime;
    sample.capturedAt = QDateTime::fromSecsSinceEpoch(qint64(1'700'000'000 + uptime), Qt::UTC);
    sample.cpu = QList<CPUTicks>{{ticks, ticks, 4 * ticks, 0}};
    sample.memory = platform::MemoryMetrics{1000, 200, 100, 50, 0, 0, std::nullopt, 0, 600};
    // No argument means the usual two interfaces, while an empty list is passed on as an empty
    // reading. A sample without any reading needs `interfaces` reset afterwards.
    sample.interfaces = interfaces ? *interfaces
                                   : QList<NetworkCounter>{counter("eth0", 2, bytes, bytes / 2),
                                                           counter("wg-home", 5, 2 * bytes, bytes)};
    sample.primaryInterface = QStringLiteral("eth0");
    return sample;
}

TEST(StatisticsReducerTest, SegmentsBreakAtAGapAndAtAMissingReading) {
    StatisticsReducer reducer;
    const auto first = reducer.reduce(sampleAt(100, 100, 1000), {}, 10);
    const auto second = reducer.reduce(sampleAt(102, 200, 3000), {}, 10);
    const auto third = reducer.reduce(sampleAt(130, 300, 5000), {}, 10);
    EXPECT_EQ((QList<quint64>{first.point.id, second.point.id, third.point.id}), (QList<quint64>{1, 2, 3}));
    // Only equality between neighbours matters, not the numbers being consecutive. The third
    // sample comes 28 s after the second, over the limit of 10, and so goes from 2 to 4, while
    // missing memory alone moves 2 to 3 further down.
    EXPECT_EQ((QList<quint64>{first.point.segment, second.point.segment, third.point.segment}),
              (QList<quint64>{2, 2, 4}));
    EXPECT_EQ(
        (QList<quint64>{first.point.networkSegment, second.point.networkSegment, third.point.networkSegment}),
        (QList<quint64>{2, 2, 4}));
    EXPECT_TRUE(first.snapshot.cpuAvailable);
    EXPECT_FALSE(first.snapshot.cpu);
    EXPECT_FALSE(first.point.received);
    ASSERT_TRUE(second.point.cpu && second.point.memory && second.point.received);
    EXPECT_DOUBLE_EQ(*second.point.cpu, 2.0 / 6.0);
    EXPECT_DOUBLE_EQ(*second.point.memory, 0.35);
    // Received bytes go from 1000 to 3000 in 2 s, giving 1000 a second, and sent bytes from 500 to
    // 1500, giving 500.
    EXPECT_DOUBLE_EQ(*second.point.received, 1000.0);
    EXPECT_DOUBLE_EQ(*second.point.sent, 500.0);
    EXPECT_EQ(second.point.interface, QStringLiteral("eth0"));
    EXPECT_EQ(second.snapshot.interfaceRates.size(), 2);
    EXPECT_DOUBLE_EQ(second.snapshot.interfaceRates.value(QStringLiteral("5:wg-home")).received, 2000.0);
    // Memory is read directly and survives the gap. Load and rates need a usable earlier sample
    // and do not.
    EXPECT_TRUE(third.point.memory);
    EXPECT_FALSE(third.point.cpu);
    EXPECT_FALSE(third.point.received);

    // Exactly the gap is still one line; memory missing breaks the processor line only.
    StatisticsReducer edge;
    edge.reduce(sampleAt(100, 100, 1000), {}, 10);
    RawStatisticsSample noMemory = sampleAt(110, 200, 2000);
    noMemory.memory.reset();
    const auto atGap = edge.reduce(noMemory, {}, 10);
    EXPECT_TRUE(atGap.snapshot.cpu);
    EXPECT_EQ(atGap.point.segment, 3u);
    EXPECT_EQ(atGap.point.networkSegment, 2u);
}

TEST(StatisticsReducerTest, AnInterfaceCounterThatWentDownIsAResetNotAWrap) {
    StatisticsReducer reducer;
    reducer.reduce(sampleAt(100, 100, 5000), {}, 10);
    const auto reset = reducer.reduce(sampleAt(101, 200, 10), {}, 10);
    // Going from 5000 to 10 must not be taken as a wrapped counter, which would show up as an
    // enormous rate. The reading is dropped and only the network line breaks.
    EXPECT_FALSE(reset.snapshot.network);
    EXPECT_TRUE(reset.snapshot.cpu);
    EXPECT_EQ(reset.point.networkSegment, 3u);
    EXPECT_EQ(reset.point.segment, 2u);
    EXPECT_FALSE(reset.snapshot.interfaceRates.contains(QStringLiteral("2:eth0")));
}

TEST(StatisticsReducerTest, ThePreferredInterfaceWinsAndAnUnknownOneMeasuresNothing) {
    StatisticsReducer reducer;
    reducer.reduce(sampleAt(100, 100, 1000), QStringLiteral("wg-home"), 10);
    const auto chosen = reducer.reduce(sampleAt(101, 200, 2000), QStringLiteral("wg-home"), 10);
    ASSERT_TRUE(chosen.snapshot.interface && chosen.snapshot.network);
    EXPECT_EQ(chosen.snapshot.interface->name, QStringLiteral("wg-home"));
    EXPECT_DOUBLE_EQ(chosen.snapshot.network->received, 2000.0);

    StatisticsReducer unknown;
    unknown.reduce(sampleAt(100, 100, 1000), QStringLiteral("eth9"), 10);
    const auto none = unknown.reduce(sampleAt(101, 200, 2000), QStringLiteral("eth9"), 10);
    // An unknown preferred name does not fall back to the primary eth0, though the rates of both
    // listed interfaces are still worked out.
    EXPECT_FALSE(none.snapshot.interface);
    EXPECT_FALSE(none.snapshot.network);
    EXPECT_EQ(none.snapshot.interfaceRates.size(), 2);
}

TEST(StatisticsReducerTest, AnEmptyInterfaceListIsAReadingAndAnAbsentOneIsNot) {
    StatisticsReducer reducer;
    EXPECT_TRUE(
        reducer.reduce(sampleAt(100, 1, 1, QList<NetworkCounter>{}), {}, 10).snapshot.networkAvailable);
    RawStatisticsSample absent = sampleAt(101, 2, 2);
    absent.interfaces.reset();
    EXPECT_FALSE(reducer.reduce(absent, {}, 10).snapshot.networkAvailable);
}

TEST(StatisticsReducerTest, PointIdsKeepCountingAcrossResets) {
    StatisticsReducer reducer;
    reducer.reduce(sampleAt(100, 100, 1000), {}, 10);
    reducer.reset();
    const auto after = reducer.reduce(sampleAt(101, 200, 2000), {}, 10);
    // reset() forgets the earlier sample, hence no load, but not the id counter, so an id is not
    // given out twice.
    EXPECT_EQ(after.point.id, 2u);
    EXPECT_FALSE(after.snapshot.cpu);
}

TEST(StatisticsReducerTest, TicksThatStepBackCountAsNoTicks) {
    // iowait and idle may go down by a tick or two between reads.
    const QList<CPUTicks> before{{1000, 500, 8000, 0}, {0xFFFFFFF0u, 10, 100, 0}};
    const QList<CPUTicks> after{{1100, 600, 7998, 0}, {0x00000010u, 20, 120, 0}};
    // Both cores have a counter that became smaller. Taken modulo 2^32, core 1's user count rose
    // by 32, a believable wrap, whereas core 0's idle count would have risen by 4294967294 and is
    // counted as 0 instead.
    const auto load = CPULoad::between(before, after);
    ASSERT_TRUE(load);
    // Core 0 was busy the whole time; core 1 wrapped its user count and still reads 32 + 10 busy of 62.
    EXPECT_DOUBLE_EQ(load->cores[0], 1.0);
    EXPECT_DOUBLE_EQ(load->cores[1], 42.0 / 62.0);
    // The total adds up ticks over the cores, 242 busy of 262 or about 0.92, and is not the mean
    // of the two core loads, about 0.84. The tolerance allows for rounding when the two shares are
    // added.
    EXPECT_NEAR(load->user + load->system, (200.0 + 42.0) / (200.0 + 62.0), 1e-12);
}

} // namespace
} // namespace talvorn
