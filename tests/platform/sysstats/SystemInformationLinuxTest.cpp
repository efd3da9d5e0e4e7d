/*
 * Checks how a machine's description, the process's own usage and the power profile are read from
 * files below a given root folder, and how the parsers beneath treat odd text. Whole readings run
 * against a fixture tree, an empty folder and a built device tree, with a passed-in function
 * supplying the process times where usage is read. The remaining tests hand byte strings straight
 * to static parsers and touch no files. No test depends on another's state or order.
 */
#include "platform/sensors/DrmGpuReader.h"
#include "platform/sysstats/SystemInformationLinux.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace talvorn::platform {
namespace {

QString laptop() {
    return QStringLiteral(QT_TESTCASE_SOURCEDIR "/fixtures/sysstats/laptop");
}

TEST(SystemInformationLinuxTest, DescribesTheMachineUnderItsRootFolder) {
    // Fixed process times make the usage reading below exact; the real ones would differ on each
    // run.
    const SystemInformationLinux reader(laptop(), [] { return std::optional(std::pair<quint64, quint64>{5, 7}); });
    const SystemInformation information = reader.read();
    EXPECT_EQ(information.model, QStringLiteral("ThinkPad X1 Carbon Gen 11"));
    EXPECT_EQ(information.processor, QStringLiteral("13th Gen Intel(R) Core(TM) i7-1365U"));
    EXPECT_EQ(information.logicalCores, 4);
    // cpu0 and cpu1 are one core's two threads.
    EXPECT_EQ(information.physicalCores, 3);
    EXPECT_EQ(information.operatingSystem, QStringLiteral("Debian GNU/Linux 12 (bookworm), kernel 6.1.0-18-amd64"));

    // Ordered by id, which is the slot the hardware readings give the same card; connectors are no cards.
    ASSERT_EQ(information.gpus.size(), 2);
    const GPUInformation& intel = information.gpus[0];
    // Slot 0000:00:02.0 has device number 2 in the second-lowest byte: 2 * 256 = 0x200.
    EXPECT_EQ(intel.id, 0x0000'0000'0000'0200ull);
    EXPECT_EQ(intel.id, DrmGpuReader::identifier(QStringLiteral("/x/0000:00:02.0")));
    EXPECT_EQ(intel.name, QStringLiteral("Intel Corporation Raptor Lake-P [Iris Xe Graphics]"));
    EXPECT_TRUE(intel.unified);
    EXPECT_TRUE(intel.lowPower);
    EXPECT_FALSE(intel.removable);
    // The unified processor reports no working set, while the card with its own memory gives 12 *
    // 1024^3 = 12884901888 bytes.
    EXPECT_FALSE(intel.recommendedWorkingSet);
    const GPUInformation& radeon = information.gpus[1];
    EXPECT_EQ(radeon.id, 0x0000'0000'0001'0000ull);
    EXPECT_EQ(radeon.name, QStringLiteral("Advanced Micro Devices, Inc. [AMD/ATI] Navi 22 [Radeon RX 6700/6700 XT/6750 XT]"));
    EXPECT_FALSE(radeon.unified);
    EXPECT_TRUE(radeon.removable);
    EXPECT_EQ(radeon.recommendedWorkingSet, 12884901888ull);

    const auto own = reader.readOwnUsage();
    ASSERT_TRUE(own);
    // The first two numbers come from the function passed in. The memory is a sum of three KiB
    // amounts, 62976 * 1024 = 64487424 bytes.
    EXPECT_EQ(*own, (OwnUsage{5, 7, (61440 + 1024 + 512) * 1024ull, 4096000, 8192}));
    EXPECT_TRUE(reader.readLowPowerProfile());
}

TEST(SystemInformationLinuxTest, AnEmptyRootGivesWhatTheProcessKnowsAndNothingElse) {
    QTemporaryDir empty;
    // The times succeed here, so the absent usage below can only come from the missing files.
    const SystemInformationLinux reader(empty.path(), [] { return std::optional(std::pair<quint64, quint64>{1, 1}); });
    const SystemInformation information = reader.read();
    EXPECT_FALSE(information.model);
    EXPECT_FALSE(information.processor);
    EXPECT_FALSE(information.physicalCores);
    // The count never drops to zero, even with no processor files to read.
    EXPECT_GE(information.logicalCores, 1);
    EXPECT_EQ(information.operatingSystem, QStringLiteral("Linux"));
    EXPECT_TRUE(information.gpus.isEmpty());
    EXPECT_FALSE(reader.readOwnUsage());
    EXPECT_FALSE(reader.readLowPowerProfile());
    // The process's times failing spoils the whole usage reading.
    const SystemInformationLinux failing(laptop(), [] { return std::optional<std::pair<quint64, quint64>>(); });
    // The same tree gave a full reading above, so the times alone cause this.
    EXPECT_FALSE(failing.readOwnUsage());
}

TEST(SystemInformationLinuxTest, AtMostSixteenGraphicsProcessorsAreListed) {
    QTemporaryDir root;
    // Four more than the limit, so the cut is really exercised.
    for (int card = 0; card < 20; ++card) {
        const QString device = root.filePath(QStringLiteral("sys/devices/platform/gpu%1").arg(card));
        QDir().mkpath(device);
        QDir().mkpath(root.filePath(QStringLiteral("sys/class/drm/card%1").arg(card)));
        // The first argument is the target and the second the new link, which mirrors sysfs, where
        // a card points to its device.
        QFile::link(device, root.filePath(QStringLiteral("sys/class/drm/card%1/device").arg(card)));
    }
    const SystemInformation information = SystemInformationLinux(root.path()).read();
    ASSERT_EQ(information.gpus.size(), 16);
    // A processor without a PCI slot belongs to its system on chip.
    EXPECT_TRUE(information.gpus[0].unified);
    EXPECT_EQ(information.gpus[0].name, QStringLiteral("GPU"));
}

TEST(SystemInformationLinuxTest, ModelTexts) {
    EXPECT_EQ(SystemInformationLinux::modelText("Raspberry Pi 4 Model B Rev 1.4\0"), QStringLiteral("Raspberry Pi 4 Model B Rev 1.4"));
    // The explicit length keeps the zero byte inside the view; a plain literal would end there and
    // leave the cut untested.
    EXPECT_EQ(SystemInformationLinux::modelText(QByteArrayView("Pine\0garbage", 12)), QStringLiteral("Pine"));
    // Filler text that firmware carries in place of a model counts as no model at all.
    EXPECT_FALSE(SystemInformationLinux::modelText("To Be Filled By O.E.M.\n"));
    EXPECT_FALSE(SystemInformationLinux::modelText("System Product Name"));
    EXPECT_FALSE(SystemInformationLinux::modelText("  \n"));
    EXPECT_FALSE(SystemInformationLinux::modelText(""));
    // The limit itself is still accepted; one byte more is refused outright, not shortened.
    const QByteArray longest(SystemInformationLinux::mostTextBytes, 'x');
    EXPECT_EQ(SystemInformationLinux::modelText(longest)->size(), 4096);
    EXPECT_FALSE(SystemInformationLinux::modelText(longest + 'x'));
    // Invalid UTF-8 is replaced, not a reason to drop the name.
    EXPECT_EQ(SystemInformationLinux::modelText("Box \xff"), QStringLiteral("Box \uFFFD"));
}

TEST(SystemInformationLinuxTest, ProcessorListsAndCounters) {
    // Ranges include both ends, and single numbers may stand between them.
    EXPECT_EQ(SystemInformationLinux::cpuList("0-3,8,10-11\n"), (QList<int>{0, 1, 2, 3, 8, 10, 11}));
    EXPECT_EQ(SystemInformationLinux::cpuList("0"), QList<int>{0});
    // One bad part spoils the whole list: empty text, a reversed range, letters, a double range, a
    // missing start and an end far too large.
    for (const char* malformed : {"", "3-1", "a-b", "1-2-3", "-1", "0-99999"})
        EXPECT_FALSE(SystemInformationLinux::cpuList(malformed)) << malformed;
    EXPECT_FALSE(SystemInformationLinux::processorName("processor : 0\nCPU part : 0xd08\n"));
    // 10 * 1024 = 10240. The anonymous part is enough by itself, but the VmRSS total is not taken
    // in its place.
    EXPECT_EQ(SystemInformationLinux::footprint("RssAnon:\t 10 kB\n"), 10240u);
    EXPECT_FALSE(SystemInformationLinux::footprint("VmRSS:\t 10 kB\n"));
    // A read counter without its written counterpart gives no result.
    EXPECT_FALSE(SystemInformationLinux::storageBytes("read_bytes: 5\n"));
    // Quotes are stripped, and with no kernel release the ", kernel" ending is left out.
    EXPECT_EQ(SystemInformationLinux::operatingSystem(std::optional<QByteArrayView>("NAME=Arch\nVERSION='rolling'\n"), std::nullopt),
              QStringLiteral("Arch rolling"));
}

TEST(SystemInformationLinuxTest, PciNamesComeOnlyFromTheVendorsOwnBlock) {
    // Tabs carry the structure: none for a vendor, one for a device, two for a subsystem. 73df
    // stands under both vendors, so a search that ignored the blocks would give one of them the
    // wrong name.
    const QByteArray ids = "1002  AMD\n\t73df  Navi 22\n\t\t1002 0e36  Sub\n8086  Intel\n\t73df  Not AMD\nC 03  Display\n\t00  VGA\n";
    EXPECT_EQ(SystemInformationLinux::pciName(ids, 0x1002, 0x73df), QStringLiteral("AMD Navi 22"));
    EXPECT_EQ(SystemInformationLinux::pciName(ids, 0x8086, 0x73df), QStringLiteral("Intel Not AMD"));
    // 0e36 occurs only on a two-tab line, which must not pass for a device.
    EXPECT_FALSE(SystemInformationLinux::pciName(ids, 0x1002, 0x0e36));
    EXPECT_FALSE(SystemInformationLinux::pciName(ids, 0x10de, 0x73df));
}

} // namespace
} // namespace talvorn::platform
