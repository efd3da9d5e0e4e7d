#include "platform/windows/WindowManagerTiling.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

using talvorn::platform::WindowManagerTiling;

namespace {

QString fixture(const QString& name) {
    // The test's source folder as the build gives it: __FILE__ is relative to the build folder there.
    return QStringLiteral(QT_TESTCASE_SOURCEDIR "/fixtures/") + name;
}

QByteArray fixtureBytes(const QString& name) {
    QFile file(fixture(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

void write(const QString& path, const QByteArray& bytes) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A session under a scratch folder: a proc tree with the given commands running for `uid`, a user's
// and a system's configuration folder.
struct Session {
    QString root = talvorn::testing::temporaryFolder();
    WindowManagerTiling::Folders folders{root + QStringLiteral("/proc"), root + QStringLiteral("/home/.config"),
                                         {root + QStringLiteral("/etc/xdg")}};

    void run(qint64 pid, const QByteArray& command, uint uid = ::getuid()) {
        const QString folder = folders.proc + QLatin1Char('/') + QString::number(pid);
        write(folder + QStringLiteral("/stat"), QByteArray::number(pid) + " (" + command +
                                                     ") S 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 4242 0 0");
        write(folder + QStringLiteral("/status"),
              "Name:\t" + command + "\nUid:\t" + QByteArray::number(uid) + "\t0\t0\t0\n");
        write(folder + QStringLiteral("/comm"), command + "\n");
    }
    void user(const QString& relative, const QByteArray& bytes) {
        write(folders.configHome + QLatin1Char('/') + relative, bytes);
    }
    void system(const QString& relative, const QByteArray& bytes) {
        write(folders.configDirs.front() + QLatin1Char('/') + relative, bytes);
    }
};

const QString xfwm4Channel = QStringLiteral("xfce4/xfconf/xfce-perchannel-xml/xfwm4.xml");

QByteArray xfwm4Settings(const char* tileOnMove) {
    return QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfwm4" version="1.0">
  <property name="general" type="empty">
    <property name="snap_to_border" type="bool" value="true"/>
    <property name="tile_on_move" type="bool" value=")") +
           tileOnMove + R"("/>
    <property name="wrap_windows" type="bool" value="false"/>
  </property>
</channel>
)";
}

TEST(WindowManagerTilingTest, ReadsMuttersSwitchFromADconfDatabase) {
    const QString key = QStringLiteral("/org/gnome/mutter/edge-tiling");
    EXPECT_EQ(WindowManagerTiling::dconfBoolean(fixtureBytes(QStringLiteral("dconf/edge-tiling-off")), key), false);
    EXPECT_EQ(WindowManagerTiling::dconfBoolean(fixtureBytes(QStringLiteral("dconf/edge-tiling-on")), key), true);
    EXPECT_EQ(WindowManagerTiling::dconfBoolean(fixtureBytes(QStringLiteral("dconf/edge-tiling-unset")), key),
              std::nullopt);
    const QByteArray off = fixtureBytes(QStringLiteral("dconf/edge-tiling-off"));
    // Another Boolean beside it, a key that is no Boolean, and a key's first part alone.
    EXPECT_EQ(WindowManagerTiling::dconfBoolean(off, u"/org/gnome/mutter/dynamic-workspaces"), true);
    EXPECT_EQ(WindowManagerTiling::dconfBoolean(off, u"/org/gnome/desktop/interface/gtk-theme"), std::nullopt);
    EXPECT_EQ(WindowManagerTiling::dconfBoolean(off, u"edge-tiling"), std::nullopt);
}

TEST(WindowManagerTilingTest, ADamagedDatabaseGivesNothingAndReadsNothingOutsideIt) {
    const QByteArray off = fixtureBytes(QStringLiteral("dconf/edge-tiling-off"));
    const QString key = QStringLiteral("/org/gnome/mutter/edge-tiling");
    for (qsizetype size = 0; size < off.size(); ++size) {
        SCOPED_TRACE(size);
        // Copied, so the sanitizers see every read past the cut.
        const QByteArray cut(off.constData(), size);
        const std::optional<bool> value = WindowManagerTiling::dconfBoolean(cut, key);
        EXPECT_TRUE(!value || *value == false);
    }
    // Each word of the file turned to all ones: pointers that lead out of the file, parents that loop.
    for (qsizetype at = 0; at + 4 <= off.size(); at += 4) {
        QByteArray damaged = off;
        damaged.replace(at, 4, QByteArray(4, '\xff'));
        const std::optional<bool> value = WindowManagerTiling::dconfBoolean(damaged, key);
        (void)value;
    }
    EXPECT_EQ(WindowManagerTiling::dconfBoolean(QByteArray("GVariant") + QByteArray(64, '\0'), key), std::nullopt);
}

TEST(WindowManagerTilingTest, ListsTheRunningWindowManagerWhoseTilingIsOn) {
    struct Row {
        const char* what;
        QByteArray command;
        QString relative;
        QByteArray settings;
        bool systemWide;
        QStringList expected;
    };
    const QByteArray dconfOff = fixtureBytes(QStringLiteral("dconf/edge-tiling-off"));
    const QByteArray dconfUnset = fixtureBytes(QStringLiteral("dconf/edge-tiling-unset"));
    const QList<Row> rows{
        {"GNOME Shell with nothing saved", "gnome-shell", {}, {}, false, {WindowManagerTiling::gnomeShellName}},
        {"GNOME Shell, other keys saved", "gnome-shell", "dconf/user", dconfUnset, false,
         {WindowManagerTiling::gnomeShellName}},
        {"GNOME Shell, tiling off", "gnome-shell", "dconf/user", dconfOff, false, {}},
        {"Mutter alone, tiling off", "mutter", "dconf/user", dconfOff, false, {}},
        {"Mutter alone", "mutter", {}, {}, false, {WindowManagerTiling::mutterName}},
        {"KWin with nothing saved", "kwin_x11", {}, {}, false, {WindowManagerTiling::kwinName}},
        {"KWin, both off", "kwin_x11", "kwinrc",
         "[Windows]\nElectricBorderMaximize=false\nElectricBorderTiling=false\n", false, {}},
        {"KWin, maximising at the top only", "kwin_x11", "kwinrc",
         "[Windows]\nElectricBorderMaximize=true\nElectricBorderTiling=false\n", false,
         {WindowManagerTiling::kwinName}},
        {"KWin, off in another group only", "kwin_x11", "kwinrc",
         "[Compositing]\nElectricBorderMaximize=false\nElectricBorderTiling=false\n", false,
         {WindowManagerTiling::kwinName}},
        {"KWin, both off system-wide", "kwin_x11", "kwinrc",
         "[Windows][$i]\nElectricBorderMaximize[$i]=false\nElectricBorderTiling=false\n", true, {}},
        {"Xfwm4 with nothing saved", "xfwm4", {}, {}, false, {WindowManagerTiling::xfwm4Name}},
        {"Xfwm4, tile on move off", "xfwm4", xfwm4Channel, xfwm4Settings("false"), false, {}},
        {"Xfwm4, tile on move on", "xfwm4", xfwm4Channel, xfwm4Settings("true"), false,
         {WindowManagerTiling::xfwm4Name}},
        {"Xfwm4, off system-wide", "xfwm4", xfwm4Channel, xfwm4Settings("false"), true, {}},
        {"openbox, which has no edge tiling", "openbox", {}, {}, false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Session session;
        session.run(100, "bash");
        session.run(200, row.command);
        if (!row.relative.isEmpty()) {
            if (row.systemWide)
                session.system(row.relative, row.settings);
            else
                session.user(row.relative, row.settings);
        }
        EXPECT_EQ(WindowManagerTiling(session.folders).enabled(), row.expected);
    }
}

TEST(WindowManagerTilingTest, TheUsersOwnSettingsComeBeforeTheSystemsAndOtherUsersDoNotCount) {
    Session session;
    session.run(300, "xfwm4");
    session.system(xfwm4Channel, xfwm4Settings("false"));
    session.user(xfwm4Channel, xfwm4Settings("true"));
    session.run(400, "kwin_x11", ::getuid() + 1);
    EXPECT_EQ(WindowManagerTiling(session.folders).enabled(), QStringList{WindowManagerTiling::xfwm4Name});

    Session kwin;
    kwin.run(500, "kwin_x11");
    kwin.system(QStringLiteral("kwinrc"), "[Windows]\nElectricBorderMaximize=false\nElectricBorderTiling=false\n");
    kwin.user(QStringLiteral("kwinrc"), "[Windows]\nElectricBorderTiling=true\n");
    EXPECT_EQ(WindowManagerTiling(kwin.folders).enabled(), QStringList{WindowManagerTiling::kwinName});
}

} // namespace
