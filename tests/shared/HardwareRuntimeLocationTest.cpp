/*
 * Checks how the storage under a file is judged internal, external or unverified, and that sensor
 * identifiers keep their form. The decision is first tested as a pure function over a table of
 * facts, some of them unknown. Then a real temporary file is paired with a made-up /sys tree, so
 * that its actual device number leads to a disk the test describes. A missing or relative path
 * must come out as unverified, not as internal.
 */
#include "shared/HardwareRuntimeLocation.h"
#include "shared/SensorIdentifier.h"
#include "tests/shared/SharedFixtures.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace talvorn;
using Failure = HardwareRuntimeLocation::Failure;
using Facts = HardwareRuntimeLocation::VolumeFacts;

TEST(HardwareRuntimeLocation, DefiniteExternalSignsWinOverUndeterminedFacts) {
    struct Case {
        Facts facts;
        std::optional<Failure> result;
    };
    // An empty optional stands for a fact that could not be found out. The fourth row is external
    // although its last two facts are unknown, since one definite sign is enough. With no such
    // sign, an unknown or false first fact, or an unknown second one, gives unverified.
    for (const Case& c : {Case{{true, true, true, false, false}, std::nullopt},
                          Case{{true, true, true, true, false}, Failure::externalStorage},
                          Case{{true, true, true, false, true}, Failure::externalStorage},
                          Case{{true, true, false, {}, {}}, Failure::externalStorage},
                          Case{{true, false, true, false, false}, Failure::externalStorage},
                          Case{{true, {}, true, false, false}, Failure::unverifiedStorage},
                          Case{{false, true, true, false, false}, Failure::unverifiedStorage},
                          Case{{{}, true, true, false, false}, Failure::unverifiedStorage}})
        EXPECT_EQ(HardwareRuntimeLocation::decide(c.facts), c.result);
}

TEST(HardwareRuntimeLocation, AbsentOrMissingFilesAreUnverified) {
    EXPECT_EQ(HardwareRuntimeLocation::failure(std::nullopt), Failure::unverifiedStorage);
    EXPECT_EQ(HardwareRuntimeLocation::failure(QString("relative/path")), Failure::unverifiedStorage);
    EXPECT_EQ(HardwareRuntimeLocation::failure(QString("/no/such/file")), Failure::unverifiedStorage);
}

TEST(HardwareRuntimeLocation, TheDiskBelowTheFileDecides) {
    const QString folder = talvorn::testing::temporaryFolder();
    const QString file = folder + "/Quorvel";
    talvorn::testing::writeFile(file, "binary");
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &status), 0);
    // Major number 0 marks a device with no disk behind it, so there would be nothing real for the
    // made-up tree to stand for.
    if (::major(status.st_dev) == 0)
        GTEST_SKIP() << "The temporary folder lies on an anonymous device (overlay or tmpfs).";
    const QString sys = talvorn::testing::temporaryFolder();
    const auto disk = [&](const QString& devicePath, const char* removable) {
        // The old tree must go first: QFile::link does not replace an existing link, so the second
        // disk would otherwise still resolve to the first.
        QDir(sys).removeRecursively();
        QDir().mkpath(sys + devicePath + "/nvme0n1p2");
        talvorn::testing::writeFile(sys + devicePath + "/nvme0n1p2/partition", "2");
        // The removable flag belongs to the disk's folder, while the link points to the partition
        // below it, so the lookup has to climb one level to find it.
        talvorn::testing::writeFile(sys + devicePath + "/removable", removable);
        QDir().mkpath(sys + "/sys/dev/block");
        QFile::link(sys + devicePath + "/nvme0n1p2",
                    sys + QString("/sys/dev/block/%1:%2").arg(::major(status.st_dev)).arg(::minor(status.st_dev)));
    };
    disk("/sys/devices/pci0000:00/0000:00:1d.0/nvme/nvme0/nvme0n1", "0");
    EXPECT_EQ(HardwareRuntimeLocation::failure(file, sys), std::nullopt);
    // The flag says 0 here, so the USB part of the device path alone makes the disk external. The
    // last disk is the reverse: an internal bus, but a flag of 1.
    disk("/sys/devices/pci0000:00/0000:00:14.0/usb2/2-1/host0/block/sdb", "0");
    EXPECT_EQ(HardwareRuntimeLocation::failure(file, sys), Failure::externalStorage);
    disk("/sys/devices/pci0000:00/0000:00:1d.0/ata1/block/sda", "1");
    EXPECT_EQ(HardwareRuntimeLocation::failure(file, sys), Failure::externalStorage);
}

TEST(SensorIdentifier, IsFourPrintableCharactersAndStable) {
    const QString id = sensorIdentifier("thinkpad", "CPU");
    EXPECT_EQ(id.size(), 4);
    EXPECT_TRUE(id.startsWith('T'));
    // Codes 32 to 126 are the printable ASCII characters, with the space included.
    for (const QChar c : id)
        EXPECT_TRUE(c.unicode() >= 32 && c.unicode() <= 126);
    EXPECT_EQ(id, sensorIdentifier("thinkpad", "CPU"));
    EXPECT_NE(id, sensorIdentifier("thinkpad", "GPU"));
}
