/*
 * Checks that SceneBridge fronts or restores an existing main window and asks for a new one only
 * when none is visible. The tests use bare windows told apart by object name, and a Recorder
 * stands in for the action that opens windows. The window search is static and is never handed a
 * window, so each test owns its windows and destroys them on leaving, before the next one
 * searches.
 */
#include "TALVORN/shell/entry/scenes/SceneBridge.h"

#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QMainWindow>
#include <QTest>
#include <memory>

namespace talvorn {
namespace {

std::unique_ptr<QWidget> window(const QString& identifier) {
    auto widget = std::make_unique<QMainWindow>();
    widget->setObjectName(identifier);
    widget->resize(300, 200);
    return widget;
}

struct Recorder {
    QStringList opened;
    // The action captures this, so the recorder must outlive the bridge's use of it; the tests
    // declare it first.
    SceneBridge::OpenWindowAction action() {
        return [this](const QString& identifier) {
            opened.append(identifier);
        };
    }
};

TEST(SceneBridgeTest, FrontsTheFirstVisibleMainWindowInWindowListOrder) {
    auto settings = window(QStringLiteral("acknowledgements"));
    auto first = window(QStringLiteral("main-1"));
    auto second = window(QStringLiteral("main-2"));
    // Shown ahead of the main windows, so the search has to pass over it by name.
    settings->show();
    first->show();
    second->show();
    // Activates the second window so that fronting the first is a visible change and the active
    // window isn't simply preferred.
    second->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(second.get()));

    Recorder recorder;
    SceneBridge bridge;
    bridge.setOpenWindowAction(recorder.action());
    EXPECT_EQ(SceneBridge::firstVisibleMainWindow(), first.get());
    bridge.showMainWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(first.get()));
    EXPECT_TRUE(recorder.opened.isEmpty());
}

TEST(SceneBridgeTest, RestoresAMinimisedMainWindowInsteadOfOpeningAnother) {
    auto minimised = window(QStringLiteral("main-1"));
    minimised->showMinimized();
    ASSERT_TRUE(minimised->isMinimized());

    Recorder recorder;
    SceneBridge bridge;
    bridge.setOpenWindowAction(recorder.action());
    // Qt counts a minimised window as visible, so the search finds it.
    EXPECT_EQ(SceneBridge::firstVisibleMainWindow(), minimised.get());
    bridge.showMainWindow();
    EXPECT_TRUE(recorder.opened.isEmpty());
    EXPECT_FALSE(minimised->isMinimized());
    EXPECT_TRUE(minimised->isVisible());
}

TEST(SceneBridgeTest, OpensANewMainWindowWhenNoneIsVisible) {
    // Other windows never count.
    auto acknowledgements = window(QStringLiteral("acknowledgements"));
    acknowledgements->show();
    // Has a fitting name but is never shown, so it must not count.
    auto hidden = window(QStringLiteral("main-2"));

    Recorder recorder;
    SceneBridge bridge;
    bridge.setOpenWindowAction(recorder.action());
    EXPECT_EQ(SceneBridge::firstVisibleMainWindow(), nullptr);
    bridge.showMainWindow();
    // The request is the bare "main", without a number.
    EXPECT_EQ(recorder.opened, QStringList{QStringLiteral("main")});
}

TEST(SceneBridgeTest, DoesNothingWithoutAnOpenAction) {
    SceneBridge bridge;
    EXPECT_FALSE(bridge.openWindowAction());
    EXPECT_FALSE(bridge.openSettingsAction());
    bridge.showMainWindow();
    EXPECT_EQ(SceneBridge::firstVisibleMainWindow(), nullptr);
}

} // namespace
} // namespace talvorn
