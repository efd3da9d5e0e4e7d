/*
 * Pins down the parsers that turn the text of Linux's process, memory, route, mount and pressure
 * tables into figures, and the rules for thermal levels, interface names and sorting. The input is
 * written out in the tests, so nothing depends on the machine they run on. Each parser is called
 * on its own and no state passes between tests. Absent and zero are kept apart: missing or
 * inconsistent input gives no value, while a table that truly lists nothing can give zero.
 */
#include "platform/sysstats/StatisticsParsers.h"

#include <gtest/gtest.h>

namespace talvorn::platform {
namespace {

using Parsers = StatisticsParsers;
// The kernel's "kB" means 1024 bytes, and the parsed figures are in bytes.
constexpr quint64 KiB = 1024;

TEST(StatisticsParsersTest, ProcessorTicksFoldTheKernelsColumnsIntoFour) {
    // The expected values run user, system, idle, nice. For cpu0 system is 5 + 2 + 3 + 7 = 17 and
    // idle is 200 + 4 = 204; the 6 guest ticks are not added again. The row for cpu1 lacks the
    // later columns, which count as zero.
    const auto ticks = Parsers::processorTicks("cpu  9 9 9 9 9 9 9 9 0 0\n"
                                               "cpu0 10 1 5 200 4 2 3 7 6 0\n"
                                               "cpu1 20 1 15 200 4\n"
                                               "intr 1 2\n");
    ASSERT_TRUE(ticks);
    // system takes irq, softirq and steal; idle takes iowait; guest is already in user.
    EXPECT_EQ(*ticks, (QList<CPUTicks>{{10, 17, 204, 1}, {20, 15, 204, 1}}));
    // The summary row alone gives no cores, so the result is absent. The next two fail for a
    // column that is not a number and for having fewer than four columns.
    EXPECT_FALSE(Parsers::processorTicks("cpu 1 2 3 4\nintr 5\n"));
    EXPECT_FALSE(Parsers::processorTicks("cpu0 1 2 x 4\n"));
    EXPECT_FALSE(Parsers::processorTicks("cpu0 1 2\n"));
}

TEST(StatisticsParsersTest, MemoryCountsCompressedMemoryApartFromSwap) {
    // In kB, app is 300000 + 50000 = 350000, wired is 10000 + 2000 + 3000 + 500 = 15500,
    // file-backed is 100000 + 20000 = 120000, and cached is 90000 + 6000 = 96000.
    const QByteArray meminfo =
        "MemTotal: 1000000 kB\nMemAvailable: 500000 kB\nAnonPages: 300000 kB\nShmem: 50000 kB\n"
        "SUnreclaim: 10000 kB\nKernelStack: 2000 kB\nPageTables: 3000 kB\nPercpu: 500 kB\n"
        "Active(file): 100000 kB\nInactive(file): 20000 kB\nSwapTotal: 3000000 kB\n"
        "SwapFree: 2000000 kB\nZswap: 4000 kB\nCached: 90000 kB\nSReclaimable: 6000 kB\nBuffers: 7000 kB\n";
    // The zram device is compressed memory and not disk, so it is left out of swap: used is 600000
    // + 100000 = 700000 and the total is 2000000 + 500000 = 2500000.
    const QByteArray swaps = "Filename Type Size Used Priority\n/dev/sda3 partition 2000000 600000 -2\n"
                             "/swapfile file 500000 100000 -3\n/dev/zram0 partition 500000 300000 100\n";
    struct Case {
        const char* what;
        std::optional<QByteArray> swaps;
        // These figures are already bytes, so the expected 6144000 is added to zswap's 4000 kB
        // without scaling.
        QList<QByteArray> zram;
        // A swaps table with only its header means 0 in use. An unreadable one falls back to
        // SwapTotal less SwapFree, 3000000 - 2000000 = 1000000 kB.
        std::optional<quint64> swap;
        std::optional<quint64> swapTotal;
        quint64 compressed;
    };
    const Case cases[] = {
        {"zram and zswap",
         swaps,
         {"9000 4000 6144000 0 6144000 0 0 0 0\n"},
         700000 * KiB,
         2500000 * KiB,
         4000 * KiB + 6144000},
        {"no swap at all", QByteArray("Filename Type Size Used Priority\n"), {}, 0, 0, 4000 * KiB},
        {"swaps unreadable: the kernel's totals", std::nullopt, {}, 1000000 * KiB, 3000000 * KiB, 4000 * KiB},
    };
    for (const Case& c : cases) {
        // Absence has to be passed on as absence, since an empty text would not stand for an
        // unreadable table. The view borrows the bytes held by the case, which outlives the call.
        const auto memory = Parsers::memory(
            meminfo, c.swaps ? std::optional<QByteArrayView>(*c.swaps) : std::nullopt, c.zram);
        ASSERT_TRUE(memory) << c.what;
        EXPECT_EQ(memory->physical, 1000000 * KiB) << c.what;
        EXPECT_EQ(memory->app, 350000 * KiB) << c.what;
        EXPECT_EQ(memory->wired, 15500 * KiB) << c.what;
        EXPECT_EQ(memory->compressed, c.compressed) << c.what;
        EXPECT_EQ(memory->fileBacked, 120000 * KiB) << c.what;
        EXPECT_EQ(memory->available, 500000 * KiB) << c.what;
        EXPECT_EQ(memory->swap, c.swap) << c.what;
        EXPECT_EQ(memory->swapTotal, c.swapTotal) << c.what;
        EXPECT_FALSE(memory->purgeable) << c.what;
        // free's figures: its cache column less buffers, its buffers and its shared memory.
        EXPECT_EQ(memory->cached, 96000 * KiB) << c.what;
        EXPECT_EQ(memory->buffers, 7000 * KiB) << c.what;
        EXPECT_EQ(memory->shared, 50000 * KiB) << c.what;
    }
    // Without MemTotal there is nothing to measure against. In the check after this one 90 + 20 =
    // 110 kB exceeds the total of 100.
    EXPECT_FALSE(Parsers::memory("MemFree: 4 kB\n", std::nullopt, {}));
    // More in use than there is can only be a torn read.
    EXPECT_FALSE(
        Parsers::memory("MemTotal: 100 kB\nAnonPages: 90 kB\nSUnreclaim: 20 kB\n", std::nullopt, {}));
}

TEST(StatisticsParsersTest, PrimaryInterfaceIsTheLowestMetricDefaultRouteThenIPv6) {
    // The metric column is decimal, so br-3f2a at 100 beats wlp2s0 at 600. Metric 0 does not win
    // for wg-home, whose flags contain 0200, nor for eth1, whose destination is not all zeros.
    const QByteArray route = "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\n"
                             "wg-home\t00000000\t00000000\t0201\t0\t0\t0\t00000000\n"
                             "wlp2s0\t00000000\t0102A8C0\t0003\t0\t0\t600\t00000000\n"
                             "br-3f2a\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\n"
                             "eth1\t0002A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\n";
    // Here the metric is hexadecimal: 00000400 is 1024. The lo row has the destination of a
    // default route too, but is passed over.
    const QByteArray ipv6 = "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
                            "00000000000000000000000000000000 ffffffff 00000001 00000000 00200200 lo\n"
                            "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
                            "fe800000000000000000000000000001 00000400 00000001 00000000 00000003 eth0.100\n";
    EXPECT_EQ(Parsers::primaryInterface(route, ipv6), QStringLiteral("br-3f2a"));
    // IPv6 is consulted only because the IPv4 table has no default route; above, br-3f2a won
    // although IPv6 had one.
    EXPECT_EQ(Parsers::primaryInterface(QByteArrayView("Iface\tDestination\n"), ipv6),
              QStringLiteral("eth0.100"));
    EXPECT_EQ(Parsers::primaryInterface(std::nullopt, std::nullopt), std::nullopt);
}

TEST(StatisticsParsersTest, MountsAreLocalVolumesOnceEachWithEscapesUndone) {
    // Device 8:17 is mounted twice and keeps its first path, and 259:2 is already counted as the
    // root. Network, memory, phone and squashfs mounts drop out, while fuseblk stays because a
    // real block device lies behind it.
    const QByteArray mountinfo = "22 1 259:2 / / rw - ext4 /dev/nvme0n1p2 rw\n"
                                 "23 22 0:21 / /proc rw - proc proc rw\n"
                                 "30 22 259:4 / /home rw shared:30 - ext4 /dev/nvme0n1p4 rw\n"
                                 "40 22 7:1 / /snap/core22/1380 ro - squashfs /dev/loop1 ro\n"
                                 "50 31 8:17 / /run/media/ann/My\\040Photos rw - exfat /dev/sdb1 rw\n"
                                 "51 22 8:17 / /mnt/photos-again rw - exfat /dev/sdb1 rw\n"
                                 "52 22 0:50 / /mnt/nas rw - nfs4 nas:/export rw\n"
                                 "53 22 0:51 / /media/ann/phone rw - fuse.jmtpfs jmtpfs rw\n"
                                 "54 22 8:33 / /media/ann/back\\134slash\\011tab rw - fuseblk /dev/sdc1 rw\n"
                                 "55 22 259:2 /var/lib/docker /var/lib/docker rw - ext4 /dev/nvme0n1p2 rw\n"
                                 "56 22 0:60 / /mnt/tmp rw - tmpfs tmpfs rw\n"
                                 "short line\n";
    const auto mounts = Parsers::mounts(mountinfo);
    ASSERT_TRUE(mounts);
    QStringList paths;
    for (const auto& mount : *mounts)
        paths.append(mount.path);
    // The result is sorted by path, not left in mount order: /media comes before /run although its
    // line is later. The octal escapes \040, \134 and \011 become a space, a backslash and a tab.
    EXPECT_EQ(paths, (QStringList{"/", "/home", "/media/ann/back\\slash\ttab", "/run/media/ann/My Photos"}));
    EXPECT_EQ(mounts->at(2).type, QStringLiteral("fuseblk"));
    // \012 is a newline. The lone backslash at the end has no digits after it and stays as it is.
    EXPECT_EQ(Parsers::unescapeMountField("a\\012b\\"), QStringLiteral("a\nb\\"));
}

TEST(StatisticsParsersTest, TheVolumeBoundCountsOnlyVolumesThatQualify) {
    // A machine with many snaps and containers: 300 entries, two volumes.
    QByteArray crowded = "1 0 259:2 / / rw - ext4 /dev/nvme0n1p2 rw\n";
    // QByteArray's replace changes every occurrence, so each line gets its own number throughout.
    // With the lines before and after the loop this makes 300 entries.
    for (int i = 0; i < 298; ++i)
        crowded += QByteArray("%1 1 7:%1 / /snap/app%1/1 ro - squashfs /dev/loop%1 ro\n")
                       .replace("%1", QByteArray::number(i + 2));
    crowded += "400 1 259:4 / /home rw - ext4 /dev/nvme0n1p4 rw\n";
    const auto mounts = Parsers::mounts(crowded);
    ASSERT_TRUE(mounts);
    EXPECT_EQ(mounts->size(), 2);

    // All 249 devices differ and qualify, so none is removed as a repeat. Past the bound the whole
    // result is absent, not shortened.
    QByteArray tooMany;
    for (int i = 0; i < 249; ++i)
        tooMany += QByteArray("%1 1 8:%1 / /mnt/disk%1 rw - ext4 /dev/sd%1 rw\n")
                       .replace("%1", QByteArray::number(i + 2));
    EXPECT_FALSE(Parsers::mounts(tooMany));
    // Searching from size - 2 skips the final newline and finds the one before the last line.
    // Cutting there leaves 248 volumes, which are accepted, so the bound lies exactly between the
    // two.
    EXPECT_TRUE(Parsers::mounts(tooMany.left(tooMany.lastIndexOf("\n", tooMany.size() - 2) + 1)));
}

TEST(StatisticsParsersTest, MemoryPressureFromStallsElseFromWhatIsAvailable) {
    const QByteArray plenty = "MemTotal: 1000 kB\nMemAvailable: 500 kB\n";
    const QByteArray tight = "MemTotal: 1000 kB\nMemAvailable: 100 kB\n";
    const QByteArray scarce = "MemTotal: 1000 kB\nMemAvailable: 40 kB\n";
    const QByteArray calm =
        "some avg10=0.00 avg60=0.00 avg300=0.00 total=0\nfull avg10=0.00 avg60=0.00 avg300=0.00 total=0\n";
    // The first line's 10.00 is enough for a warning, while 9.99 on the "full" line stays just
    // short of critical.
    const QByteArray stalling =
        "some avg10=10.00 avg60=1 avg300=0 total=9\nfull avg10=9.99 avg60=0 avg300=0 total=3\n";
    const QByteArray stuck =
        "some avg10=30.00 avg60=1 avg300=0 total=9\nfull avg10=10.00 avg60=0 avg300=0 total=3\n";
    struct Case {
        std::optional<QByteArray> psi;
        QByteArray meminfo;
        std::optional<MemoryPressure> level;
    };
    // The available share counts even when stalls are calm: 100 of 1000 kB is a warning and 40 of
    // 1000 is critical. With neither stalls nor MemAvailable to go by, the level is absent.
    const Case cases[] = {
        {calm, plenty, MemoryPressure::normal},
        {stalling, plenty, MemoryPressure::warning},
        {stuck, plenty, MemoryPressure::critical},
        {calm, tight, MemoryPressure::warning},
        {calm, scarce, MemoryPressure::critical},
        {std::nullopt, plenty, MemoryPressure::normal},
        {std::nullopt, tight, MemoryPressure::warning},
        {std::nullopt, scarce, MemoryPressure::critical},
        {std::nullopt, QByteArray("MemTotal: 1000 kB\n"), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            Parsers::memoryPressure(c.psi ? std::optional<QByteArrayView>(*c.psi) : std::nullopt, c.meminfo),
            c.level)
            << (c.psi ? c.psi->constData() : "no PSI") << " / " << c.meminfo.constData();
}

TEST(StatisticsParsersTest, ThermalLevelFromHowNearTheZonesAreToTheirTrips) {
    using Trip = Parsers::Trip;
    const QList<Trip> trips{{Trip::Kind::active, 50}, {Trip::Kind::passive, 90}, {Trip::Kind::critical, 105}};
    struct Case {
        double celsius;
        bool throttling;
        ThermalLevel level;
    };
    // Fair begins 10 degrees below the passive trip (80), serious at the trip itself (90), and
    // critical 5 degrees below the critical trip (100). Being above the active trip at 50 changes
    // nothing, and throttling alone lifts 60 degrees to serious.
    const Case cases[] = {
        {60, false, ThermalLevel::nominal},   {79.9, false, ThermalLevel::nominal},
        {80, false, ThermalLevel::fair},      {90, false, ThermalLevel::serious},
        {99.9, false, ThermalLevel::serious}, {100, false, ThermalLevel::critical},
        {60, true, ThermalLevel::serious},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parsers::thermalLevel({{c.celsius, trips}}, c.throttling), c.level) << c.celsius;
    // A hot trip counts like a critical one: 60 is within 5 degrees of 64.
    EXPECT_EQ(Parsers::thermalLevel({{60, {{Trip::Kind::hot, 64}}}}, false), ThermalLevel::critical);
    // A zone without trips has nothing to be near, so the second zone decides. With no zones at
    // all the level is absent, even while throttling.
    EXPECT_EQ(Parsers::thermalLevel({{40, {}}, {85, trips}}, false), ThermalLevel::fair);
    EXPECT_EQ(Parsers::thermalLevel({}, true), std::nullopt);
}

TEST(StatisticsParsersTest, InterfaceNamesOfBridgesTunnelsAndVlansAreNames) {
    // The last name has 15 characters, the longest Linux allows, as its 16-byte field includes the
    // closing zero. The empty name is accepted too.
    for (const char* name :
         {"br-3f2a", "wg-home", "eth0.100", "virbr0_nic", "enp0s31f6", "", "abcdefghijklmno"})
        EXPECT_TRUE(Parsers::isInterfaceName(QString::fromUtf8(name))) << name;
    // The first name is one character too long. The last is an accented letter, refused because
    // only ASCII letters count.
    for (const char* name : {"abcdefghijklmnop", "eth 0", "eth0:1", "a/b", "\xc3\xa9th0"})
        EXPECT_FALSE(Parsers::isInterfaceName(QString::fromUtf8(name))) << name;
}

TEST(StatisticsParsersTest, NaturalOrderComparesDigitRunsByValue) {
    EXPECT_TRUE(Parsers::naturalLess("bridge0", "en2"));
    // Compared character by character, "en10" would come first because '1' sorts before '2'; as
    // numbers, 2 is less than 10.
    EXPECT_TRUE(Parsers::naturalLess("en2", "en10"));
    EXPECT_FALSE(Parsers::naturalLess("en10", "en2"));
    EXPECT_TRUE(Parsers::naturalLess("eth0", "eth0.100"));
    EXPECT_TRUE(Parsers::naturalLess("ETH1", "eth2"));
}

} // namespace
} // namespace talvorn::platform
