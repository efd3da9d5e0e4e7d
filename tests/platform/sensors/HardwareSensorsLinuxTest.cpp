/*
 * Checks two questions asked of a hwmon tree: whether it has fans to read, and whether its fans
 * can be controlled. Each HardwareSensorsLinux gets a root folder, either a stored fixture or a
 * temporary one that addMonitor fills with device folders and class links.
 */
#include "platform/sensors/HardwareSensorsLinux.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace talvorn::platform {
namespace {

// Lays out a sysfs-like tree: devices/<name>/<files>, linked from sys/class/hwmon/<link>.
void addMonitor(const QString& root, const QString& link, const QStringList& files) {
    const QString device = root + QStringLiteral("/sys/devices/") + link;
    // A failed ASSERT here leaves only this helper. The calling test is marked as failed but runs
    // on.
    ASSERT_TRUE(QDir().mkpath(device));
    for (const QString& file : files) {
        QFile f(device + u'/' + file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Each file holds the same number, so what tells the files apart in these trees is their
        // names.
        f.write("1200\n");
    }
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/sys/class/hwmon")));
    ASSERT_TRUE(QFile::link(device, root + QStringLiteral("/sys/class/hwmon/") + link));
}

TEST(HardwareSensorsLinuxTest, FindsFanInputsBehindHwmonLinks) {
    const QString root = talvorn::testing::temporaryFolder();
    // Created while the folder is still empty. The same object answers false and then true below,
    // so the tree has to be looked at on each call and not just in the constructor.
    const HardwareSensorsLinux sensors(root);
    addMonitor(root, QStringLiteral("hwmon0"), {QStringLiteral("temp1_input"), QStringLiteral("name")});
    EXPECT_FALSE(sensors.hasReadableFans());
    // The input is number 2 and there is no fan1_input, so the search must not give up at the
    // first number.
    addMonitor(root, QStringLiteral("hwmon1"), {QStringLiteral("fan1_label"), QStringLiteral("fan2_input")});
    EXPECT_TRUE(sensors.hasReadableFans());
}

TEST(HardwareSensorsLinuxTest, NoHwmonFolderMeansNoFans) {
    EXPECT_FALSE(HardwareSensorsLinux(talvorn::testing::temporaryFolder()).hasReadableFans());
}

TEST(HardwareSensorsLinuxTest, FansAreControllableWithOneToEightDrivableFans) {
    const auto fixture = [](const char* name) {
        return QStringLiteral(QT_TESTCASE_SOURCEDIR "/fixtures/hardware/") +
               QLatin1String(name);
    };
    // The desktop's board drives two fans; its third has no maximum. The laptop's fan has no maximum.
    EXPECT_TRUE(HardwareSensorsLinux(fixture("desktop")).canControlFans());
    EXPECT_FALSE(HardwareSensorsLinux(fixture("laptop")).canControlFans());
    EXPECT_FALSE(HardwareSensorsLinux(fixture("fanless")).canControlFans());
    const QString root = talvorn::testing::temporaryFolder();
    QStringList files;
    // Each of the nine has its input, maximum and enable file, so only their number can make the
    // answer false.
    for (int fan = 1; fan <= 9; ++fan)
        files << QStringLiteral("fan%1_input").arg(fan) << QStringLiteral("fan%1_max").arg(fan)
              << QStringLiteral("pwm%1_enable").arg(fan);
    addMonitor(root, QStringLiteral("hwmon0"), files);
    EXPECT_FALSE(HardwareSensorsLinux(root).canControlFans()) << "nine fans are more than the helper drives";
}

} // namespace
} // namespace talvorn::platform
