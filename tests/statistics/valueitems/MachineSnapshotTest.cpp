// The value items and the archive read from a snapshot of this very machine, the way the program
// samples it: two reads of the kernel's counters a moment apart, reduced.
#include "TALVORN/statistics/archive/StatisticsArchiveSample.h"
#include "TALVORN/statistics/core/StatisticsReducer.h"
#include "TALVORN/statistics/core/StatisticsSampler.h"
#include "TALVORN/statistics/valueitems/MenuBarValueContent.h"
#include "tests/statistics/StatisticsStandIns.h"

#include <QFile>
#include <QThread>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

struct MachineSnapshot {
    StatisticsSnapshot snapshot;
    QList<StatisticsHistoryPoint> history;
    std::optional<QString> diskID;
};

std::optional<RawStatisticsSample> take(StatisticsSampler& sampler) {
    auto future = sampler.sample(false, {}, {}, std::make_shared<std::atomic_bool>(false));
    // Reads of /proc end in milliseconds; five seconds is a hung sampler.
    for (int waited = 0; !future.isFinished() && waited < 5000; waited += 10)
        QThread::msleep(10);
    if (!future.isFinished()) {
        ADD_FAILURE() << "The sampler gave no sample within 5 s.";
        return std::nullopt;
    }
    return future.result();
}

// `beforeLastRead` runs just before the read the snapshot is taken from.
MachineSnapshot readMachine(const std::function<void()>& beforeLastRead = {}) {
    const std::unique_ptr<StatisticsSampler> owned = statisticstesting::machineSampler();
    StatisticsSampler& sampler = *owned;
    StatisticsReducer reducer;
    MachineSnapshot machine;
    for (int i = 0; i < 2; ++i) {
        if (i > 0)
            QThread::msleep(300);
        if (i == 1 && beforeLastRead)
            beforeLastRead();
        const std::optional<RawStatisticsSample> raw = take(sampler);
        if (!raw)
            return machine;
        StatisticsReducer::Result reduced = reducer.reduce(*raw, QString(), 10);
        machine.snapshot = reduced.snapshot;
        machine.history.append(reduced.point);
    }
    if (machine.snapshot.diskActivity && !machine.snapshot.diskActivity->devices.isEmpty())
        machine.diskID = machine.snapshot.diskActivity->devices.first().counter.id;
    return machine;
}

// Used memory as `free` counts it: total less what the kernel says could be had without swapping.
std::optional<double> freeUsedFraction() {
    QFile file(QStringLiteral("/proc/meminfo"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    double total = 0;
    double available = -1;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 2)
            continue;
        if (parts[0] == "MemTotal:")
            total = parts[1].toDouble();
        else if (parts[0] == "MemAvailable:")
            available = parts[1].toDouble();
    }
    if (total <= 0 || available < 0)
        return std::nullopt;
    return (total - available) / total;
}

TEST(MachineSnapshotTest, MemoryNetworkAndDiskItemsShowThisMachinesReadings) {
    // Our account sums what cannot be given back (anonymous, shared and kernel memory); `free` takes
    // total less the kernel's estimate of what could be had. They differ by the caches the estimate
    // counts as unavailable, a few percent of memory at most. Other programs move the figure meanwhile
    // (a busy test run takes and frees gigabytes within a second), so `free`'s is read on both sides of
    // the sample, and the sample is taken again while it falls outside what they span.
    constexpr double accountsDiffer = 0.08;
    MachineSnapshot machine;
    std::optional<double> before;
    std::optional<double> after;
    const auto spans = [&](double fraction) {
        return before && after && fraction >= std::min(*before, *after) - accountsDiffer &&
               fraction <= std::max(*before, *after) + accountsDiffer;
    };
    MenuBarValueInputs inputs;
    MenuBarItemContent memory;
    for (int attempt = 0; attempt < 5; ++attempt) {
        machine = readMachine([&] { before = freeUsedFraction(); });
        after = freeUsedFraction();
        ASSERT_TRUE(before && after);
        ASSERT_TRUE(machine.snapshot.memory) << "This machine's memory could not be read.";
        inputs.snapshot = machine.snapshot;
        inputs.history = machine.history;
        inputs.diskID = machine.diskID;
        memory = MenuBarValueContent::content(MenuBarValueKind::memory, inputs);
        ASSERT_TRUE(memory.fraction);
        if (spans(*memory.fraction))
            break;
    }
    EXPECT_TRUE(memory.value.endsWith(QLatin1Char('%'))) << memory.value.toStdString();
    EXPECT_EQ(memory.history.size(), 2);
    EXPECT_EQ(memory.alert, *memory.fraction > MenuBarValueContent::memoryAlert);
    EXPECT_TRUE(spans(*memory.fraction)) << *memory.fraction << " against " << *before << " to " << *after;

    const MenuBarItemContent network = MenuBarValueContent::content(MenuBarValueKind::network, inputs);
    ASSERT_TRUE(machine.snapshot.network) << "No network interface had a rate after two reads.";
    EXPECT_TRUE(network.value.startsWith(QStringLiteral("↓"))) << network.value.toStdString();
    EXPECT_FALSE(network.value.contains(QStringLiteral("—"))) << network.value.toStdString();
    EXPECT_EQ(network.history.size(), 1); // the first read has no rate yet

    const MenuBarItemContent disk = MenuBarValueContent::content(MenuBarValueKind::disk, inputs);
    if (machine.diskID)
        EXPECT_FALSE(disk.value.contains(QStringLiteral("—"))) << disk.value.toStdString();
    else
        EXPECT_EQ(disk.value, QStringLiteral("R — W —"));
}

TEST(MachineSnapshotTest, TheArchiveKeepsMemoryNetworkAndTheChosenDisk) {
    const MachineSnapshot machine = readMachine();
    ASSERT_TRUE(machine.snapshot.memory && machine.snapshot.network && machine.snapshot.interface);
    using M = StatisticsArchiveMetric;
    const StatisticsArchiveSample sample = StatisticsArchiveSample::from(machine.snapshot, machine.diskID);
    EXPECT_TRUE(sample[M::memory]);
    EXPECT_TRUE(sample[M::receive]);
    EXPECT_TRUE(sample[M::send]);
    EXPECT_EQ(sample.network, machine.snapshot.interface->name);
    if (!machine.diskID) {
        EXPECT_FALSE(sample.disk);
        return;
    }
    EXPECT_TRUE(sample[M::read]);
    EXPECT_TRUE(sample[M::write]);
    ASSERT_TRUE(sample.disk);
    EXPECT_FALSE(sample.disk->isEmpty());
    EXPECT_FALSE(sample.disk->contains(*machine.diskID)) << "the disk's model or name, not its numbers";
    // Another disk than the one chosen leaves both rates and the label out.
    const StatisticsArchiveSample other = StatisticsArchiveSample::from(machine.snapshot, QStringLiteral("0:0"));
    EXPECT_FALSE(other[M::read]);
    EXPECT_FALSE(other.disk);
}

} // namespace
} // namespace talvorn
