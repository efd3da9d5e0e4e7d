#include "platform/windows/DockIconsXcb.h"

#include "platform/x11/XcbEventDispatcher.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace talvorn::platform {
namespace {

// tint2 (Debian's own panel) with its stock settings: a taskbar along the bottom that publishes
// where it draws each window's button.
TEST(DockIconsX11Test, ATaskbarsDockAndTheIconsItPublishesForEachWindowAreRead) {
    TALVORN_REQUIRE_X_SERVER();
    if (QStandardPaths::findExecutable(QStringLiteral("tint2")).isEmpty())
        GTEST_SKIP() << "tint2 is not installed (scripts/install-deps adds it)";
    auto x = XcbEventDispatcher::open(*testing::xDisplay());
    ASSERT_TRUE(x.has_value());
    DockIconsXcb dock(*x);

    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    QProcess panel;
    panel.setProcessEnvironment(environment);
    panel.start(QStringLiteral("tint2"), {});
    QProcess client;
    client.start(QStringLiteral("xterm"), {QStringLiteral("-title"), QStringLiteral("dock icon test")});
    ASSERT_TRUE(panel.waitForStarted(5000));
    ASSERT_TRUE(client.waitForStarted(5000));

    QList<DockPanel> docks;
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            const auto read = dock.docks();
            docks = read ? *read : QList<DockPanel>{};
            // Until it has placed itself, tint2's window is a pixel in a corner, which is left out.
            return !docks.isEmpty() && docks.front().frame.width() > 100;
        },
        10000))
        << "tint2's window never showed";
    EXPECT_EQ(docks.front().edge, DockPanel::Edge::bottom);
    EXPECT_GT(docks.front().frame.width(), docks.front().frame.height());

    // Every icon lies within the panel. The panel may still be settling where it goes when the first
    // icons are published, so both are read again until they agree, within the bound.
    QList<DockIcon> icons;
    const auto inside = [&] {
        return std::all_of(icons.cbegin(), icons.cend(),
                           [&](const DockIcon& icon) { return docks.front().frame.contains(icon.icon); });
    };
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            const auto read = dock.icons();
            icons = read ? *read : QList<DockIcon>{};
            const auto panels = dock.docks();
            if (panels && !panels->isEmpty())
                docks = *panels;
            return !icons.isEmpty() && inside();
        },
        10000))
        << "no window got an icon rectangle inside the panel";
    for (const DockIcon& icon : icons)
        EXPECT_TRUE(docks.front().frame.contains(icon.icon)) << icon.window;

    client.kill();
    panel.kill();
    client.waitForFinished(3000);
    panel.waitForFinished(3000);
}

} // namespace
} // namespace talvorn::platform
