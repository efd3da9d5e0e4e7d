/*
 * Drives EnergyModelReader with counters held in memory and a clock the test moves by hand, and
 * checks the power it works out. FakeCounters supplies the reader's bindings: a sample copies the
 * running totals, and a delta subtracts an earlier sample from a later one. The reader keeps one
 * sample as its baseline, so a first call yields nothing and later calls divide the energy gained
 * by the seconds passed. A test therefore moves uptime and adds energy before it samples again.
 * The cases cover empty bindings, units and grouping, and which samples replace the baseline.
 */
#include "platform/sensors/EnergyModelReader.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace talvorn::platform {
namespace {

// Channels in memory: a sample is the counters' running totals by channel name, the delta their
// difference, each channel carrying its group and unit.
struct FakeCounters {
    // The defaults describe a channel the reader accepts, so a test spells out only the name and
    // whatever is meant to differ.
    struct Channel {
        QString group = QStringLiteral("Energy Model");
        QString name;
        QString unit = QStringLiteral("mJ");
        qint64 total = 0;
    };
    // The order must stay the same between two samples, because the delta pairs channels by
    // position and not by name.
    QList<Channel> channels;
    // Makes the next samples return nullopt, as a failed read would, without counting them in
    // samplesTaken.
    bool failSample = false;
    // Makes the delta return a string where the channel list belongs, while sampling itself still
    // succeeds.
    bool dropChannelList = false;
    int samplesTaken = 0;

    // The sample and delta callbacks hold a pointer to this object, so it must outlive the reader
    // and stay where it is. Changes to the flags and totals after this call take effect at the
    // next sample.
    EnergyModelReader::Bindings bindings() {
        EnergyModelReader::Bindings s;
        s.samples = [this](const QVariant&, const QVariantMap&) -> std::optional<QVariant> {
            if (failSample)
                return std::nullopt;
            ++samplesTaken;
            QVariantList totals;
            for (const Channel& c : channels)
                totals.append(QVariantMap{{QStringLiteral("group"), c.group},
                                          {QStringLiteral("name"), c.name},
                                          {QStringLiteral("unit"), c.unit},
                                          {QStringLiteral("value"), c.total}});
            return QVariant(totals);
        };
        s.delta = [this](const QVariant& earlier, const QVariant& later) -> std::optional<QVariantMap> {
            if (dropChannelList)
                return QVariantMap{{QStringLiteral("IOReportChannels"), QStringLiteral("not a list")}};
            const QVariantList before = earlier.toList();
            QVariantList after = later.toList();
            for (qsizetype i = 0; i < after.size(); ++i) {
                QVariantMap channel = after[i].toMap();
                // A channel that the earlier sample did not have counts from 0. The subtraction
                // may go negative, which is how a counter that went back reaches the reader.
                const qint64 was = i < before.size() ? before[i].toMap().value(QStringLiteral("value")).toLongLong() : 0;
                channel[QStringLiteral("value")] = channel.value(QStringLiteral("value")).toLongLong() - was;
                after[i] = channel;
            }
            return QVariantMap{{QStringLiteral("IOReportChannels"), after}};
        };
        s.group = [](const QVariantMap& c) { return c.value(QStringLiteral("group")).toString(); };
        s.name = [](const QVariantMap& c) { return c.value(QStringLiteral("name")).toString(); };
        s.unit = [](const QVariantMap& c) { return c.value(QStringLiteral("unit")).toString(); };
        // The value sits at index 0 only. A reader that asked for another index would see 0
        // energy.
        s.integer = [](const QVariantMap& c, qint32 index) {
            return index == 0 ? c.value(QStringLiteral("value")).toLongLong() : 0;
        };
        s.subscription = QVariant(1);
        s.channels = QVariantMap{};
        return s;
    }

    // Adds to each channel of that name whatever its group, so one call can also wind a channel
    // that the reader has to ignore. A negative amount turns the counter back.
    void add(const QString& name, qint64 amount) {
        for (Channel& c : channels)
            if (c.name == name)
                c.total += amount;
    }
};

// The reader gets its time span from uptime alone, so one fixed time serves all samples and merely
// reappears in the readings.
const QDateTime stamp = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

TEST(EnergyModelReaderTest, AnUnboundReaderYieldsNothingWhileAnySlotIsEmpty) {
    double uptime = 100;
    EnergyModelReader unbound([&] { return uptime; });
    EXPECT_FALSE(unbound.bound());
    for (int i = 0; i < 3; ++i, uptime += 5)
        EXPECT_TRUE(unbound.sample(stamp).isEmpty());

    FakeCounters counters;
    counters.channels = {{.name = QStringLiteral("CPU Energy")}};
    EnergyModelReader::Bindings partly = counters.bindings();
    // One empty slot is enough to keep the reader unbound, even though the callbacks are all
    // there.
    partly.subscription.reset();
    EnergyModelReader missingSubscription([&] { return uptime; }, partly);
    for (int i = 0; i < 3; ++i, uptime += 5) {
        counters.add(QStringLiteral("CPU Energy"), 2000);
        EXPECT_TRUE(missingSubscription.sample(stamp).isEmpty());
    }
    // The sample callback was not called once: the reader checks its slots before it touches the
    // counters.
    EXPECT_EQ(counters.samplesTaken, 0);
}

TEST(EnergyModelReaderTest, PowerIsTheEnergyOfEachKeyOverTheTimeBetweenSamples) {
    double uptime = 100;
    FakeCounters counters;
    // Two CPU channels and two DRAM channels show that channels of one kind are summed under one
    // key. The DRAM pair also spells its unit once with a plain u and once with the micro sign.
    counters.channels = {{.name = QStringLiteral("ECPU CPU Energy")},
                         {.name = QStringLiteral("PCPU CPU Energy")},
                         {.name = QStringLiteral("GPU Energy"), .unit = QStringLiteral("nJ")},
                         {.name = QStringLiteral("DRAM0"), .unit = QStringLiteral("uJ")},
                         {.name = QStringLiteral("DRAM1"), .unit = QStringLiteral("\u00b5J")},
                         {.name = QStringLiteral("ANE0"), .unit = QStringLiteral("J")},         // unknown unit
                         {.group = QStringLiteral("Other"), .name = QStringLiteral("GPU Energy")}, // other group
                         {.name = QStringLiteral("Disk Energy")}};                              // no key
    EnergyModelReader reader([&] { return uptime; }, counters.bindings());
    EXPECT_TRUE(reader.sample(stamp).isEmpty()); // the baseline

    uptime += 4;
    // Over 4 s the CPU channels gain 500 + 1500 mJ = 2 J, which is 0.5 W. The GPU gains
    // 8'000'000'000 nJ = 8 J, or 2 W, and the DRAM channels 1 J + 3 J = 4 J, or 1 W.
    counters.add(QStringLiteral("ECPU CPU Energy"), 500);
    counters.add(QStringLiteral("PCPU CPU Energy"), 1500);
    counters.add(QStringLiteral("GPU Energy"), 8'000'000'000);
    counters.add(QStringLiteral("DRAM0"), 1'000'000);
    counters.add(QStringLiteral("DRAM1"), 3'000'000);
    counters.add(QStringLiteral("ANE0"), 40);
    counters.add(QStringLiteral("Disk Energy"), 40);
    const QList<SensorReading> readings = reader.sample(stamp);
    // The readings come in the order of their ids and not of the channels. ANE0, the GPU channel
    // of the other group and the disk channel leave no trace, although all three gained energy.
    const QList<SensorReading> expected{
        {QStringLiteral("EM.CPU"), QStringLiteral("CPU power (energy model)"), SensorUnit::watts, 0.5, stamp},
        {QStringLiteral("EM.DRAM"), QStringLiteral("Memory power (energy model)"), SensorUnit::watts, 1, stamp},
        {QStringLiteral("EM.GPU"), QStringLiteral("GPU power (energy model)"), SensorUnit::watts, 2, stamp}};
    EXPECT_EQ(readings, expected);

    // A counter that went back contributes nothing but keeps its key at 0 W.
    uptime += 2;
    counters.add(QStringLiteral("ECPU CPU Energy"), -100);
    // Index 5 is ANE0. With a known unit it now counts, and only for this interval: 1000 mJ over 2
    // s is 0.5 W, while the 40 added before is already part of the baseline.
    counters.channels[5].unit = QStringLiteral("mJ");
    counters.add(QStringLiteral("ANE0"), 1000);
    const QList<SensorReading> next = reader.sample(stamp);
    ASSERT_EQ(next.size(), 4);
    // EM.ANE sorts ahead of EM.CPU, so the new key moves the others down by one.
    EXPECT_EQ(next[0].name, QStringLiteral("Neural Engine power (energy model)"));
    EXPECT_DOUBLE_EQ(next[0].value, 0.5);
    EXPECT_EQ(next[1].id, QStringLiteral("EM.CPU"));
    EXPECT_DOUBLE_EQ(next[1].value, 0);
}

TEST(EnergyModelReaderTest, CloseSamplesFailuresAndImplausiblePowerMoveOrKeepTheBaseline) {
    double uptime = 100;
    FakeCounters counters;
    counters.channels = {{.name = QStringLiteral("CPU Energy")}};
    EnergyModelReader reader([&] { return uptime; }, counters.bindings());
    // Sets the baseline at uptime 100. The empty result is of no interest here.
    reader.sample(stamp);

    // 0.3 s later: nothing, and the baseline moves to this sample.
    uptime += 0.3;
    counters.add(QStringLiteral("CPU Energy"), 1000);
    EXPECT_TRUE(reader.sample(stamp).isEmpty());
    // Measured from the sample at 100.3, this is 3000 mJ over 1 s, so 3 W.
    uptime += 1;
    counters.add(QStringLiteral("CPU Energy"), 3000);
    ASSERT_EQ(reader.sample(stamp).size(), 1);

    // A failed sample keeps the baseline: the next reading spans both intervals.
    uptime += 1;
    counters.add(QStringLiteral("CPU Energy"), 1000);
    counters.failSample = true;
    EXPECT_TRUE(reader.sample(stamp).isEmpty());
    counters.failSample = false;
    uptime += 1;
    counters.add(QStringLiteral("CPU Energy"), 3000);
    QList<SensorReading> readings = reader.sample(stamp);
    ASSERT_EQ(readings.size(), 1);
    // The 1000 mJ added before the failure and the 3000 mJ after it, over 2 s, make 2 W. Had the
    // failure moved the baseline, this would be 3 W.
    EXPECT_DOUBLE_EQ(readings[0].value, 2);

    // A delta without a channel list gives nothing but still moves the baseline.
    uptime += 1;
    counters.add(QStringLiteral("CPU Energy"), 7000);
    counters.dropChannelList = true;
    EXPECT_TRUE(reader.sample(stamp).isEmpty());
    counters.dropChannelList = false;
    uptime += 1;
    counters.add(QStringLiteral("CPU Energy"), 1000);
    readings = reader.sample(stamp);
    ASSERT_EQ(readings.size(), 1);
    // Only the last 1000 mJ over 1 s count. With the old baseline it would be 8000 mJ over 2 s, so
    // 4 W.
    EXPECT_DOUBLE_EQ(readings[0].value, 1);

    // 500 W or more is dropped.
    uptime += 1;
    // 500'000 mJ in 1 s is exactly 500 W, the first value refused. The 499 W that follow are still
    // kept.
    counters.add(QStringLiteral("CPU Energy"), 500'000);
    EXPECT_TRUE(reader.sample(stamp).isEmpty());
    uptime += 1;
    counters.add(QStringLiteral("CPU Energy"), 499'000);
    EXPECT_EQ(reader.sample(stamp).size(), 1);
}

} // namespace
} // namespace talvorn::platform
