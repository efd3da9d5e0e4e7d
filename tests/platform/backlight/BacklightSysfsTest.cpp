#include "platform/backlight/BacklightSysfs.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace talvorn::platform {
namespace {

// A sysfs-like tree: each backlight with its type, levels and (for raw ones) its connector.
class BacklightTree {
public:
    void add(const QString& name, const QByteArray& type, qint64 actual, qint64 max, const QString& connector = {}) {
        const QString path = m_root.filePath(QStringLiteral("sys/class/backlight/") + name);
        QDir().mkpath(path);
        write(path + QStringLiteral("/type"), type + '\n');
        write(path + QStringLiteral("/actual_brightness"), QByteArray::number(actual) + '\n');
        write(path + QStringLiteral("/brightness"), QByteArray::number(actual) + '\n');
        write(path + QStringLiteral("/max_brightness"), QByteArray::number(max) + '\n');
        if (!connector.isEmpty()) {
            const QString device = m_root.filePath(QStringLiteral("sys/devices/drm/card0/") + connector);
            QDir().mkpath(device);
            QFile::link(device, path + QStringLiteral("/device"));
        }
    }
    QString root() const { return m_root.path(); }

private:
    static void write(const QString& path, const QByteArray& text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QTemporaryDir m_root;
};

TEST(BacklightSysfs, TheBuiltInPanelIsTheFirmwaresElseARawOneOnABuiltInConnector) {
    struct Case {
        const char* what;
        std::function<void(BacklightTree&)> build;
        std::optional<QString> builtIn;
    };
    const QList<Case> cases{
        {"no backlight at all (a desktop)", [](BacklightTree&) {}, std::nullopt},
        {"a raw one on an external connector (a monitor's own)",
         [](BacklightTree& t) { t.add("ddcci4", "raw", 10, 100, "card0-HDMI-A-1"); }, std::nullopt},
        {"a raw one on the laptop's panel",
         [](BacklightTree& t) {
             t.add("ddcci4", "raw", 10, 100, "card0-HDMI-A-1");
             t.add("intel_backlight", "raw", 500, 1000, "card0-eDP-1");
         },
         "intel_backlight"},
        {"firmware before platform before raw",
         [](BacklightTree& t) {
             t.add("intel_backlight", "raw", 500, 1000, "card0-eDP-1");
             t.add("acpi_video0", "firmware", 5, 10);
             t.add("thinkpad_screen", "platform", 5, 10);
         },
         "acpi_video0"},
        {"one whose maximum is 0 can't be stepped",
         [](BacklightTree& t) { t.add("acpi_video0", "firmware", 0, 0); }, std::nullopt},
    };
    for (const Case& c : cases) {
        BacklightTree tree;
        c.build(tree);
        EXPECT_EQ(BacklightSysfs(tree.root()).builtIn(), c.builtIn) << c.what;
    }
}

TEST(BacklightSysfs, TheLevelIsTheActualBrightnessOverTheMaximum) {
    BacklightTree tree;
    tree.add("intel_backlight", "raw", 4800, 19200, "card0-eDP-1");
    tree.add("broken", "firmware", 3, 0);
    const BacklightSysfs backlight(tree.root());
    const auto level = backlight.level("intel_backlight");
    ASSERT_TRUE(testing::isOk(level));
    EXPECT_DOUBLE_EQ(*level, 0.25);
    EXPECT_FALSE(backlight.level("broken")) << "no maximum";
    EXPECT_FALSE(backlight.level("missing"));
    EXPECT_FALSE(backlight.level("../../../etc")) << "a name is never a path";
}

TEST(BacklightSysfs, OnlyABacklightsChangeEventNamesIt) {
    const auto event = [](std::initializer_list<const char*> fields) {
        QByteArray text;
        for (const char* field : fields)
            text += QByteArray(field) + '\0';
        return text;
    };
    const QByteArray path = "/devices/pci0000:00/0000:00:02.0/drm/card0/card0-eDP-1/intel_backlight";
    EXPECT_EQ(BacklightSysfs::changedBacklight(event({"change@" + path, "ACTION=change", "DEVPATH=" + path,
                                                      "SUBSYSTEM=backlight", "SOURCE=sysfs"})),
              QStringLiteral("intel_backlight"));
    EXPECT_EQ(BacklightSysfs::changedBacklight(event({"add@" + path, "ACTION=add", "DEVPATH=" + path,
                                                      "SUBSYSTEM=backlight"})),
              std::nullopt)
        << "a new device is no new brightness";
    EXPECT_EQ(BacklightSysfs::changedBacklight(event({"change@/devices/platform/power", "ACTION=change",
                                                      "DEVPATH=/devices/platform/power", "SUBSYSTEM=power_supply"})),
              std::nullopt);
    EXPECT_EQ(BacklightSysfs::changedBacklight(event({"change@x", "SUBSYSTEM=backlight"})), std::nullopt)
        << "no device path";
    EXPECT_EQ(BacklightSysfs::changedBacklight(QByteArray()), std::nullopt);
}

} // namespace
} // namespace talvorn::platform
