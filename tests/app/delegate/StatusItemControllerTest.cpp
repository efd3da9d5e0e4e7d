/*
 * Checks the tray item's menu and activation against a scene bridge whose actions only record what
 * they are asked to do. No real window opens and nothing quits, so the order of the menu entries
 * and the calls behind them can be compared directly.
 */
#include "TALVORN/app/delegate/StatusItemController.h"

#include "TALVORN/app/entry/scenes/SceneBridge.h"
#include "tests/app/entry/scenes/SceneTestModel.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>

namespace talvorn {
namespace {

using testing::SceneTestModel;

TEST(StatusItemControllerTest, MenuOpensTheMainWindowAndQuits) {
    SceneTestModel app;
    SceneBridge bridge;
    QStringList opened;
    bridge.setOpenWindowAction([&opened](const QString& identifier) { opened.append(identifier); });
    StatusItemController controller(*app.model, bridge);

    QStringList titles;
    // A separator has no text of its own to compare, so it is written as "-".
    for (QAction* action : controller.menu().actions())
        titles.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Open TALVORN"), QStringLiteral("-"),
                                   QStringLiteral("Quit TALVORN")}));
    EXPECT_EQ(controller.menu().actions().last()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));

    controller.menu().actions().first()->trigger();
    EXPECT_EQ(opened, QStringList{QStringLiteral("main")});
    // Activating the tray icon has to ask for the same window as the first menu entry, hence the
    // second "main".
    controller.activate();
    EXPECT_EQ(opened, (QStringList{QStringLiteral("main"), QStringLiteral("main")}));

    // Quitting goes through the application's quit routine, never straight to the event loop's end.
    int quits = 0;
    // Installed after the controller was built, so the controller has to reach the bridge's action
    // when the entry is triggered.
    bridge.setQuitAction([&quits] { ++quits; });
    controller.menu().actions().last()->trigger();
    EXPECT_EQ(quits, 1);
}

TEST(StatusItemControllerTest, ShowsNothingWithoutATray) {
    if (QSystemTrayIcon::isSystemTrayAvailable())
        GTEST_SKIP() << "This session has a tray.";
    SceneTestModel app;
    SceneBridge bridge;
    StatusItemController controller(*app.model, bridge);
    EXPECT_FALSE(controller.isShown());
    // Without a tray icon, closing the last window must still end the application.
    EXPECT_TRUE(QApplication::quitOnLastWindowClosed());
}

} // namespace
} // namespace talvorn
