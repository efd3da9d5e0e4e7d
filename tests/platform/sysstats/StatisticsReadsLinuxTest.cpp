#include "platform/sysstats/StatisticsReadsLinux.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <sys/sysmacros.h>
#include <mutex>

namespace talvorn::platform {
namespace {

constexpr quint64 KiB = 1024;

QString laptop() {
    return QStringLiteral(QT_TESTCASE_SOURCEDIR "/fixtures/sysstats/laptop");
}

// statfs answers by mount path; a path can be made to hang until released, as a FUSE daemon would.
struct ScriptedStatFs {
    std::mutex mutex;
    std::condition_variable released;
    bool hanging = false;
    std::atomic_int calls = 0;

    static int answer(const QByteArray& path, struct statfs* out) {
        *out = {};
        out->f_bsize = 4096;
        out->f_frsize = path.endsWith("/home") ? 1024 : 4096;
        out->f_blocks = 1000;
        out->f_bavail = 250;
        out->f_fsid = {{7, -3}};
        return 0;
    }
};

TEST(StatisticsReadsLinuxTest, ReadsTheMachineUnderItsRootFolder) {
    StatisticsReadsLinux reads(laptop(), [](const QByteArray& path, struct statfs* out) {
        return ScriptedStatFs::answer(path, out);
    });
    const auto ticks = reads.readProcessorTicks();
    ASSERT_TRUE(ticks);
    EXPECT_EQ(*ticks, (QList<CPUTicks>{{1393, 300, 1842, 280}, {3312, 312, 1880, 76}}));

    const auto memory = reads.readMemoryMetrics();
    ASSERT_TRUE(memory);
    EXPECT_EQ(memory->physical, 16303428 * KiB);
    EXPECT_EQ(memory->app, (4830848 + 598016) * KiB);
    EXPECT_EQ(memory->wired, (300084 + 27376 + 62832 + 10432) * KiB);
    // zswap's pool and zram's memory, the zram device left out of swap.
    EXPECT_EQ(memory->compressed, 65536 * KiB + 25165824);
    EXPECT_EQ(memory->swapTotal, 4194300 * KiB);
    EXPECT_EQ(memory->swap, 262144 * KiB);

    EXPECT_EQ(reads.readPrimaryInterface(), QStringLiteral("br-3f2a"));
    EXPECT_EQ(reads.readMemoryPressure(), MemoryPressure::warning);
    EXPECT_EQ(reads.readThermalLevel(), ThermalLevel::fair);
    EXPECT_EQ(reads.readLoadAverages(), (QList<double>{0.52, 0.58, 0.59}));

    const auto volumes = reads.readVolumes();
    ASSERT_TRUE(volumes);
    ASSERT_EQ(volumes->size(), 4);
    EXPECT_EQ(volumes->at(0).name, QStringLiteral("System Disk"));
    EXPECT_EQ(volumes->at(0).total, 4096u * 1000);
    EXPECT_EQ(volumes->at(0).available, 4096u * 250);
    EXPECT_EQ(volumes->at(0).identity, QStringLiteral("7:-3:/"));
    // The fragment size counts, not the preferred transfer size.
    EXPECT_EQ(volumes->at(1).total, 1024u * 1000);
    EXPECT_EQ(volumes->at(3).name, QStringLiteral("My Photos"));
    EXPECT_EQ(volumes->at(3).path, QStringLiteral("/run/media/ann/My Photos"));
}

// In a chroot whose folder is no mount point the kernel lists no mount at "/"; the root is still the
// system disk, measured as any volume, beside the mounts the table does list.
TEST(StatisticsReadsLinuxTest, ARootTheTableLeavesOutIsStillTheSystemDisk) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("proc/self")));
    QFile table(root.filePath(QStringLiteral("proc/self/mountinfo")));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    table.write("31 30 0:5 / /proc rw,nosuid - proc proc rw\n"
                "40 30 8:2 / /home rw,relatime shared:2 - ext4 /dev/sda2 rw\n");
    table.close();
    StatisticsReadsLinux reads(root.path(), [](const QByteArray& path, struct statfs* out) {
        return ScriptedStatFs::answer(path, out);
    });
    const auto volumes = reads.readVolumes();
    ASSERT_TRUE(volumes);
    ASSERT_EQ(volumes->size(), 2);
    EXPECT_EQ(volumes->at(0).path, QStringLiteral("/"));
    EXPECT_EQ(volumes->at(0).name, QStringLiteral("System Disk"));
    EXPECT_EQ(volumes->at(0).total, 4096u * 1000);
    EXPECT_EQ(volumes->at(1).path, QStringLiteral("/home"));
}

TEST(StatisticsReadsLinuxTest, AFuseVolumeThatHangsKeepsItsLastValueAndHoldsNothingElse) {
    auto script = std::make_shared<ScriptedStatFs>();
    StatisticsReadsLinux reads(laptop(), [script](const QByteArray& path, struct statfs* out) {
        if (path.endsWith("tab")) {
            ++script->calls;
            std::unique_lock lock(script->mutex);
            script->released.wait(lock, [&] { return !script->hanging; });
        }
        return ScriptedStatFs::answer(path, out);
    });
    const auto fusePaths = [](const std::optional<QList<VolumeMetrics>>& volumes) {
        int found = 0;
        for (const VolumeMetrics& volume : volumes.value_or(QList<VolumeMetrics>()))
            found += volume.path.endsWith(QStringLiteral("tab")) ? 1 : 0;
        return found;
    };
    {
        std::lock_guard lock(script->mutex);
        script->hanging = true;
    }
    // Never answered: left out, the others read.
    auto volumes = reads.readVolumes();
    ASSERT_TRUE(volumes);
    EXPECT_EQ(volumes->size(), 3);
    EXPECT_EQ(fusePaths(volumes), 0);
    // Still hanging: no second query piles up behind the first.
    volumes = reads.readVolumes();
    EXPECT_EQ(script->calls.load(), 1);
    {
        std::lock_guard lock(script->mutex);
        script->hanging = false;
    }
    script->released.notify_all();
    // The hung query ends; a new one answers in time.
    for (int attempt = 0; attempt < 100 && fusePaths(volumes) == 0; ++attempt)
        volumes = reads.readVolumes();
    EXPECT_EQ(fusePaths(volumes), 1);
    {
        std::lock_guard lock(script->mutex);
        script->hanging = true;
    }
    volumes = reads.readVolumes();
    EXPECT_EQ(fusePaths(volumes), 1) << "the last value stands in";
    {
        std::lock_guard lock(script->mutex);
        script->hanging = false;
    }
    script->released.notify_all();
}

TEST(StatisticsReadsLinuxTest, AMissingTreeReadsAsAbsent) {
    StatisticsReadsLinux reads(QStringLiteral("/nonexistent-talvorn-root"));
    EXPECT_FALSE(reads.readProcessorTicks());
    EXPECT_FALSE(reads.readMemoryMetrics());
    EXPECT_FALSE(reads.readVolumes());
    EXPECT_FALSE(reads.readPrimaryInterface());
    EXPECT_FALSE(reads.readMemoryPressure());
    EXPECT_FALSE(reads.readThermalLevel());
    EXPECT_TRUE(reads.readLoadAverages().isEmpty());
}

// The memory table is read once a sample: the pressure read after the memory read takes that same
// reading, and a pressure read of its own reads the table anew.
TEST(StatisticsReadsLinuxTest, ThePressureTakesTheSamplesMemoryReadingAndNoStaleOne) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("proc")));
    QFile meminfo(root.filePath(QStringLiteral("proc/meminfo")));
    // Written in place, as the kernel renders it: the kept descriptor sees each new text.
    const auto write = [&meminfo](quint64 availableKiB) {
        ASSERT_TRUE(meminfo.open(QIODevice::WriteOnly | QIODevice::Truncate));
        meminfo.write(QByteArrayLiteral("MemTotal: 1000000 kB\nMemAvailable: ") + QByteArray::number(availableKiB) +
                      QByteArrayLiteral(" kB\nAnonPages: 1000 kB\n"));
        meminfo.close();
    };
    write(500000);
    StatisticsReadsLinux reads(root.path());

    ASSERT_TRUE(reads.readMemoryMetrics());
    write(10000);
    EXPECT_EQ(reads.readMemoryPressure(), MemoryPressure::normal) << "the sample's own reading";
    EXPECT_EQ(reads.readMemoryPressure(), MemoryPressure::critical) << "a reading taken once is not taken again";
    const auto memory = reads.readMemoryMetrics();
    ASSERT_TRUE(memory);
    EXPECT_EQ(memory->available, 10000 * KiB);
    write(120000);
    EXPECT_EQ(reads.readMemoryPressure(), MemoryPressure::critical);
    EXPECT_EQ(reads.readMemoryPressure(), MemoryPressure::warning);
}

TEST(StatisticsReadsLinuxTest, DiskCountersAreThePhysicalDisksInBytes) {
    StatisticsReadsLinux reads(laptop());
    const auto counters = reads.readDiskCounters();
    ASSERT_TRUE(counters);
    ASSERT_EQ(counters->devices.size(), 3);
    const DiskCounter& nvme = counters->devices[0];
    EXPECT_EQ(nvme.id, QStringLiteral("%1:9").arg(quint64(makedev(259, 0))));
    EXPECT_EQ(nvme.name, QStringLiteral("Samsung SSD 980 PRO 1TB"));
    EXPECT_EQ(nvme.bsdName, QStringLiteral("nvme0n1"));
    EXPECT_FALSE(nvme.isExternal);
    EXPECT_EQ(nvme.bytesRead, 4096000ull * 512);
    EXPECT_EQ(nvme.bytesWritten, 8192000ull * 512);
    // Behind a USB port; the partition line is no disk of its own.
    EXPECT_EQ(counters->devices[1].name, QStringLiteral("Portable SSD"));
    EXPECT_TRUE(counters->devices[1].isExternal);
    // A virtual disk gives only its vendor's PCI number: it goes by its kernel name.
    EXPECT_EQ(counters->devices[2].name, QStringLiteral("vda"));
    // Shown by its model and kernel name, or the kernel's name once where there is no model.
    EXPECT_EQ(nvme.shownName(), QStringLiteral("Samsung SSD 980 PRO 1TB \u00B7 nvme0n1"));
    EXPECT_EQ(counters->devices[2].shownName(), QStringLiteral("vda"));
    // loop0 and zram0 are block devices but no disk a user owns: left out, not counted as unidentified.
    EXPECT_EQ(counters->unclassifiedDevices, 0);
    EXPECT_FALSE(counters->isTruncated);
    EXPECT_EQ(reads.readDiskCounters(), counters);

    EXPECT_FALSE(StatisticsReadsLinux(QStringLiteral("/nonexistent")).readDiskCounters());
    EXPECT_FALSE(StatisticsParsers::diskStats(" 8 0 sda 0 0 x 0 0 0 0 0 0 0 0\n"));
    EXPECT_EQ(StatisticsParsers::diskStats("short line\n"), QList<StatisticsParsers::DiskLine>());
}

} // namespace
} // namespace talvorn::platform
