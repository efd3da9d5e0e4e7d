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

// A session under a scratch folder: a user's and a system's configuration folder.
struct Session {
    QString root = talvorn::testing::temporaryFolder();
    WindowManagerTiling::Folders folders{root + QStringLiteral("/home/.config"), {root + QStringLiteral("/etc/xdg")}};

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

TEST(WindowManagerTilingTest, ListsThisDisplaysWindowManagerWhenItsTilingIsOn) {
    struct Row {
        const char* what;
        // The name the manager gives itself on the display.
        QString manager;
        QString relative;
        QByteArray settings;
        bool systemWide;
        QStringList expected;
    };
    const QByteArray dconfOff = fixtureBytes(QStringLiteral("dconf/edge-tiling-off"));
    const QByteArray dconfUnset = fixtureBytes(QStringLiteral("dconf/edge-tiling-unset"));
    const QList<Row> rows{
        {"GNOME Shell with nothing saved", QStringLiteral("GNOME Shell"), {}, {}, false, {WindowManagerTiling::gnomeShellName}},
        {"GNOME Shell, other keys saved", QStringLiteral("GNOME Shell"), "dconf/user", dconfUnset, false,
         {WindowManagerTiling::gnomeShellName}},
        {"GNOME Shell, tiling off", QStringLiteral("GNOME Shell"), "dconf/user", dconfOff, false, {}},
        {"Mutter alone, tiling off", QStringLiteral("Mutter"), "dconf/user", dconfOff, false, {}},
        {"Mutter alone", QStringLiteral("Mutter"), {}, {}, false, {WindowManagerTiling::mutterName}},
        {"KWin with nothing saved", QStringLiteral("KWin"), {}, {}, false, {WindowManagerTiling::kwinName}},
        {"KWin, both off", QStringLiteral("KWin"), "kwinrc",
         "[Windows]\nElectricBorderMaximize=false\nElectricBorderTiling=false\n", false, {}},
        {"KWin, maximising at the top only", QStringLiteral("KWin"), "kwinrc",
         "[Windows]\nElectricBorderMaximize=true\nElectricBorderTiling=false\n", false,
         {WindowManagerTiling::kwinName}},
        {"KWin, off in another group only", QStringLiteral("KWin"), "kwinrc",
         "[Compositing]\nElectricBorderMaximize=false\nElectricBorderTiling=false\n", false,
         {WindowManagerTiling::kwinName}},
        {"KWin, both off system-wide", QStringLiteral("KWin"), "kwinrc",
         "[Windows][$i]\nElectricBorderMaximize[$i]=false\nElectricBorderTiling=false\n", true, {}},
        {"Xfwm4 with nothing saved", QStringLiteral("Xfwm4"), {}, {}, false, {WindowManagerTiling::xfwm4Name}},
        {"Xfwm4, tile on move off", QStringLiteral("Xfwm4"), xfwm4Channel, xfwm4Settings("false"), false, {}},
        {"Xfwm4, tile on move on", QStringLiteral("Xfwm4"), xfwm4Channel, xfwm4Settings("true"), false,
         {WindowManagerTiling::xfwm4Name}},
        {"Xfwm4, off system-wide", QStringLiteral("Xfwm4"), xfwm4Channel, xfwm4Settings("false"), true, {}},
        {"Mutter as Cinnamon's Muffin names itself", QStringLiteral("Mutter (Muffin)"), {}, {}, false,
         {WindowManagerTiling::mutterName}},
        {"openbox, which has no edge tiling", QStringLiteral("Openbox"), {}, {}, false, {}},
        {"no window manager on this display", QString(), {}, {}, false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Session session;
        if (!row.relative.isEmpty()) {
            if (row.systemWide)
                session.system(row.relative, row.settings);
            else
                session.user(row.relative, row.settings);
        }
        EXPECT_EQ(WindowManagerTiling(session.folders).enabled(row.manager), row.expected);
    }
}

TEST(WindowManagerTilingTest, TheUsersOwnSettingsComeBeforeTheSystems) {
    Session session;
    session.system(xfwm4Channel, xfwm4Settings("false"));
    session.user(xfwm4Channel, xfwm4Settings("true"));
    EXPECT_EQ(WindowManagerTiling(session.folders).enabled(QStringLiteral("Xfwm4")),
              QStringList{WindowManagerTiling::xfwm4Name});
    // Xfwm4 may run for this user on another display, with its tiling on: under openbox here it
    // snaps nothing of ours.
    EXPECT_EQ(WindowManagerTiling(session.folders).enabled(QStringLiteral("Openbox")), QStringList{});

    Session kwin;
    kwin.system(QStringLiteral("kwinrc"), "[Windows]\nElectricBorderMaximize=false\nElectricBorderTiling=false\n");
    kwin.user(QStringLiteral("kwinrc"), "[Windows]\nElectricBorderTiling=true\n");
    EXPECT_EQ(WindowManagerTiling(kwin.folders).enabled(QStringLiteral("KWin")), QStringList{WindowManagerTiling::kwinName});
}

} // namespace
