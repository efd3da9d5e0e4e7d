/*
 * Drives a StatisticsSampler over fake reads and an uptime that the tests move by hand, to pin
 * down what it caches, for how long, and which figures need an earlier read to compare with. The
 * fake is handed over to the sampler, but each test that changes its values keeps a reference and
 * does so between reads. Reads are asked for through a future; waiting for it before touching the
 * fake again keeps the sampler's thread and the test from using it at once. The last two tests
 * look at that thread itself: when it starts, how many reads it serves and when it ends.
 */
#include "TALVORN/statistics/core/StatisticsSampler.h"

#include "platform/testing/FakeStatisticsReads.h"
#include "tests/support/TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <mutex>

namespace talvorn {
namespace {

// The literals are joined at compile time, so QT_TESTCASE_SOURCEDIR has to be a string literal;
// "desktop" gives the fixtures/hardware/desktop directory under it.
QString machine(const char* name) {
    return QStringLiteral(QT_TESTCASE_SOURCEDIR "/fixtures/hardware/") +
           QLatin1String(name);
}

// Asks for one read and blocks until it has ended. The cancel flag is new for each call and stays
// false, so an empty result here does not come from cancelling.
std::optional<RawStatisticsSample> take(StatisticsSampler& sampler, bool force, StatisticsScope scope) {
    auto future = sampler.sample(force, scope, {}, std::make_shared<std::atomic_bool>(false));
    future.waitForFinished();
    return future.result();
}

// The threads of this process that carry the sampler's name; a thread names itself as it starts.
int samplerThreads() {
    int named = 0;
    // The kernel keeps one directory per thread here. A thread may end between the listing and the
    // open; the open then fails and the thread is not counted.
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        // The kernel ends comm with a newline, hence the trimming. It also cuts names to 15
        // characters, which the 12 of this one stay under.
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "talv-sampler")
            ++named;
    }
    return named;
}

// A thread that has been waited for leaves the process a moment later.
int samplerThreadsOnceSettled(int expected) {
    QDeadlineTimer deadline(5000);
    while (samplerThreads() != expected && !deadline.hasExpired())
        QThread::msleep(10);
    // Counts afresh instead of returning the expected number, so that after the five seconds a
    // failing test shows how many threads were really there.
    return samplerThreads();
}

// Directories that do not exist keep the sensors, graphics cards and drives of the testing machine
// out of the result.
platform::HardwareSampler noHardware(std::function<double()> uptime) {
    return platform::HardwareSampler({platform::HwmonSensorReader(QStringLiteral("/nonexistent")),
                                      platform::DrmGpuReader(QStringLiteral("/nonexistent")),
                                      platform::DriveHealthReader(QStringLiteral("/nonexistent"), {})},
                                     std::move(uptime));
}

TEST(StatisticsSamplerTest, TheMachinesDescriptionIsCachedAndItsOwnShareNeedsARecentBaseline) {
    auto owned = std::make_unique<platform::FakeStatisticsReads>();
    // Taken before the pointer is moved into the sampler, and good only while the sampler lives.
    platform::FakeStatisticsReads& reads = *owned;
    reads.information.model = QStringLiteral("Box");
    reads.information.logicalCores = 8;
    reads.lowPowerMode = true;
    reads.ownUsage = platform::OwnUsage{1'000'000'000, 0, 4096, 10, 20};
    // The lambdas below hold this by reference, so it is declared before the sampler and outlives
    // it.
    double uptime = 100;
    StatisticsSampler sampler([] { return BatterySnapshot(); }, std::move(owned),
                              noHardware([&uptime] { return uptime; }), [&uptime] { return uptime; });

    EXPECT_FALSE(take(sampler, false, {})->diskActivity);
    reads.disks = platform::DiskCounters{{{QStringLiteral("1:2"), QStringLiteral("Disk"), QStringLiteral("sda"), false, 512, 0}}, 3, false};
    // The clock still stands at 100, as in the read before, so no time has passed over which a
    // share of the processor could be measured.
    const auto first = take(sampler, false, {});
    ASSERT_TRUE(first && first->system);
    ASSERT_TRUE(first->diskActivity);
    EXPECT_EQ(first->diskActivity->devices, reads.disks->devices);
    EXPECT_EQ(first->diskActivity->unclassifiedDevices, 3);
    EXPECT_EQ(first->diskActivity->uptime, 100);
    EXPECT_EQ(first->system->information.model, QStringLiteral("Box"));
    EXPECT_EQ(first->system->uptime, 100);
    EXPECT_TRUE(first->system->lowPowerMode);
    EXPECT_EQ(first->system->ownFootprint, 4096u);
    EXPECT_EQ(first->system->ownDiskRead, 10u);
    EXPECT_EQ(first->system->ownDiskWritten, 20u);
    // No baseline yet.
    EXPECT_FALSE(first->system->ownCPU);

    // Half a second of processor time over two seconds.
    uptime = 102;
    reads.ownUsage->userNanoseconds += 250'000'000;
    reads.ownUsage->systemNanoseconds += 250'000'000;
    const auto second = take(sampler, false, {});
    ASSERT_TRUE(second->system->ownCPU);
    // The share is of one core: 0.5 s / 2 s = 0.25. Spread over the 8 logical cores it would have
    // been 0.03125.
    EXPECT_DOUBLE_EQ(*second->system->ownCPU, 0.25);
    // Three reads so far, and the description was fetched for the first alone.
    EXPECT_EQ(reads.informationReads.load(), 1);

    // Twenty seconds apart is too long to call a share; the read after it has one again.
    uptime = 122;
    EXPECT_FALSE(take(sampler, false, {})->system->ownCPU);
    uptime = 124;
    // Only the presence of a share is checked. The counters have not moved since 122, but that
    // read, which had no share itself, serves as the baseline.
    EXPECT_TRUE(take(sampler, false, {})->system->ownCPU);

    // A counter that went back gives no share and no footprint is lost for it.
    uptime = 126;
    reads.ownUsage->userNanoseconds -= 1;
    const auto back = take(sampler, false, {});
    EXPECT_FALSE(back->system->ownCPU);
    EXPECT_EQ(back->system->ownFootprint, 4096u);

    // A failed read leaves the next one without a baseline.
    uptime = 128;
    reads.ownUsage.reset();
    EXPECT_FALSE(take(sampler, false, {})->system->ownFootprint);
    // Well above the last good figure, so this is no counter going back: against the read at 126
    // it would give about 3.5 s over 4 s, or 0.875. The share is absent because the failed read in
    // between cleared the baseline.
    reads.ownUsage = platform::OwnUsage{5'000'000'000, 0, 1, 1, 1};
    uptime = 130;
    EXPECT_FALSE(take(sampler, false, {})->system->ownCPU);

    // Ten minutes on, or a forced read, describes the machine anew; so does a clock that went back.
    reads.information.model = QStringLiteral("Other");
    // The description dates from 100, so 699 is 599 s later and still answers "Box"; 700 makes the
    // full 600 s and fetches "Other".
    uptime = 699;
    EXPECT_EQ(take(sampler, false, {})->system->information.model, QStringLiteral("Box"));
    uptime = 700;
    EXPECT_EQ(take(sampler, false, {})->system->information.model, QStringLiteral("Other"));
    EXPECT_EQ(take(sampler, true, {})->system->information.model, QStringLiteral("Other"));
    // One fetch at 100, one at 700 and one forced at 700.
    EXPECT_EQ(reads.informationReads.load(), 3);
    uptime = 50;
    take(sampler, false, {});
    EXPECT_EQ(reads.informationReads.load(), 4);
}

// Counters are compared with what the fake holds after each kind of read; the volumes have their
// own cache, and the second flag of the scope asks for them.
TEST(StatisticsSamplerTest, EveryReadTakesTheCountersAndTheVolumesAtMostEveryThirtySeconds) {
    auto owned = std::make_unique<platform::FakeStatisticsReads>();
    platform::FakeStatisticsReads& reads = *owned;
    reads.ticks = QList<CPUTicks>{{1, 2, 3, 4}};
    reads.memory = platform::MemoryMetrics{100, 10, 5, 1, 0, 20, std::nullopt, 0, 60};
    platform::NetworkCounter eth0;
    eth0.name = QStringLiteral("eth0");
    eth0.index = 2;
    eth0.received = 10;
    reads.interfaces = QList<platform::NetworkCounter>{eth0};
    reads.primaryInterface = QStringLiteral("eth0");
    reads.volumes =
        QList<VolumeMetrics>{{QStringLiteral("System Disk"), QStringLiteral("/"), 100, 40, std::nullopt}};
    reads.pressure = platform::MemoryPressure::normal;
    double uptime = 100;
    StatisticsSampler sampler(
        [] { return BatterySnapshot(); }, std::move(owned),
        platform::HardwareSampler({platform::HwmonSensorReader(QStringLiteral("/nonexistent")),
                                   platform::DrmGpuReader(QStringLiteral("/nonexistent")),
                                   platform::DriveHealthReader(QStringLiteral("/nonexistent"), {})},
                                  [&uptime] { return uptime; }),
        [&uptime] { return uptime; });

    const auto first = take(sampler, false, {false, false});
    ASSERT_TRUE(first);
    EXPECT_EQ(first->cpu, reads.ticks);
    EXPECT_EQ(first->memory, reads.memory);
    EXPECT_EQ(first->interfaces, reads.interfaces);
    EXPECT_EQ(first->primaryInterface, QStringLiteral("eth0"));
    ASSERT_TRUE(first->system);
    EXPECT_EQ(first->system->pressure, platform::MemoryPressure::normal);
    EXPECT_FALSE(first->system->thermal);
    // Storage out of scope: no volumes yet.
    EXPECT_FALSE(first->volumes);
    EXPECT_EQ(reads.volumeReads.load(), 0);

    const auto second = take(sampler, false, {false, true});
    ASSERT_TRUE(second && second->volumes && second->volumesCapturedAt);
    // The volumes carry their own time because a cached list can be older than the sample it comes
    // with.
    EXPECT_LE(*second->volumesCapturedAt, second->capturedAt);
    uptime += 29.9;
    const auto third = take(sampler, false, {false, true});
    EXPECT_EQ(reads.volumeReads.load(), 1);
    // At 129.9 the cached list comes back with its first capture time, not with the time of this
    // sample.
    EXPECT_EQ(third->volumesCapturedAt, second->volumesCapturedAt);
    // Forced, the list is read again at once.
    take(sampler, true, {false, true});
    EXPECT_EQ(reads.volumeReads.load(), 2);
    // The forced read at 129.9 started the thirty seconds again, so 159.9 is exactly when the next
    // list is due.
    uptime += 30;
    take(sampler, false, {false, true});
    EXPECT_EQ(reads.volumeReads.load(), 3);
    // A failed volume read leaves them absent until the next one succeeds.
    reads.volumes.reset();
    // Forced because the clock has not moved since the last list was read; an unforced read would
    // still be within the thirty seconds.
    const auto failed = take(sampler, true, {false, true});
    EXPECT_FALSE(failed->volumes);
    EXPECT_FALSE(failed->volumesCapturedAt);
}

TEST(StatisticsSamplerTest, HardwareIsReadOnlyWhenTheScopeAsksForIt) {
    double uptime = 100;
    StatisticsSampler sampler([] { return BatterySnapshot(); }, std::make_unique<platform::FakeStatisticsReads>(),
                              platform::HardwareSampler({platform::HwmonSensorReader(machine("desktop")),
                                                         platform::DrmGpuReader(machine("desktop")),
                                                         platform::DriveHealthReader(machine("desktop"), {})},
                                                        [&uptime] { return uptime; }));
    // One flag shared by all three reads, so setting it later affects just the last one, the
    // others having ended.
    auto cancelled = std::make_shared<std::atomic_bool>(false);
    auto plain = sampler.sample(false, {false, false}, {}, cancelled);
    plain.waitForFinished();
    ASSERT_TRUE(plain.result());
    EXPECT_FALSE(plain.result()->hardware);
    auto full = sampler.sample(true, {true, true}, {}, cancelled);
    full.waitForFinished();
    ASSERT_TRUE(full.result() && full.result()->hardware);
    EXPECT_EQ(full.result()->hardware->sensors.state, platform::HardwareReadState::available);
    EXPECT_EQ(full.result()->hardware->gpu.devices.size(), 1);
    // Set before the read is asked for. The future still finishes, but with an empty optional in
    // place of a sample.
    cancelled->store(true);
    auto dropped = sampler.sample(true, {true, true}, {}, cancelled);
    dropped.waitForFinished();
    EXPECT_FALSE(dropped.result());
}

TEST(StatisticsSamplerTest, ReadsRunOneAfterAnotherOnOneThreadAndAllAskedForAnswerBeforeItEnds) {
    // The battery callback runs on the sampler's thread while the list belongs to the test, so
    // both sides take this lock.
    std::mutex lock;
    QList<QThread*> threads;
    double uptime = 100;
    auto sampler = std::make_unique<StatisticsSampler>(
        [&] {
            const std::lock_guard held(lock);
            threads.append(QThread::currentThread());
            return BatterySnapshot();
        },
        std::make_unique<platform::FakeStatisticsReads>(), noHardware([&uptime] { return uptime; }),
        [&uptime] { return uptime; });
    ASSERT_TRUE(take(*sampler, false, {}));
    ASSERT_TRUE(take(*sampler, false, {}));
    QList<QFuture<std::optional<RawStatisticsSample>>> pending;
    for (int read = 0; read < 3; ++read)
        pending.append(sampler->sample(false, {}, {}, std::make_shared<std::atomic_bool>(false)));
    // Ended with three reads asked for and not yet waited on: each still runs and answers.
    sampler.reset();
    for (const auto& future : pending) {
        // Nothing has waited for these futures, so their being finished shows that the destructor
        // returned only after the queued reads had answered.
        ASSERT_TRUE(future.isFinished());
        ASSERT_EQ(future.resultCount(), 1);
        EXPECT_TRUE(future.result());
    }
    const std::lock_guard held(lock);
    // Two reads waited for and three left pending, with the battery asked once in each.
    ASSERT_EQ(threads.size(), 5);
    EXPECT_NE(threads.first(), QThread::currentThread());
    EXPECT_EQ(threads.count(threads.first()), 5);
}

TEST(StatisticsSamplerTest, ItsThreadStartsAtTheFirstReadAndASamplerNeverAskedEndsWithoutOne) {
    // All tests may share one process, so a thread left from an earlier test has to be gone before
    // counting starts.
    ASSERT_EQ(samplerThreadsOnceSettled(0), 0);
    const auto make = [] {
        return std::make_unique<StatisticsSampler>([] { return BatterySnapshot(); },
                                                   std::make_unique<platform::FakeStatisticsReads>(),
                                                   noHardware([] { return 100.0; }), [] { return 100.0; });
    };
    auto asked = make();
    auto neverAsked = make();
    // Long enough for a thread started with the samplers to have named itself.
    QThread::msleep(200);
    EXPECT_EQ(samplerThreads(), 0);
    ASSERT_TRUE(take(*asked, false, {}));
    // Both samplers are alive here, so a count of one shows that the other has started no thread.
    EXPECT_EQ(samplerThreads(), 1);
    // Ending a sampler whose thread never started must not wait for one.
    neverAsked.reset();
    asked.reset();
    EXPECT_EQ(samplerThreadsOnceSettled(0), 0);
}

} // namespace
} // namespace talvorn
